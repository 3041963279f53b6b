#pragma once
// Plain data of the physics layer: the engine's enumeration values, materials,
// shape descriptions, joint settings and contact reports. No Bullet types here:
// game code includes these headers, and only engine/physics sees Bullet.
#include <limits>
#include <optional>

#include "engine/Math.h"

namespace rb {

namespace physics {

// How a force given to a body is applied (numbering as the scenes use it).
enum class ForceMode : int {
  Force = 0,           // newtons, spread over the next step
  Impulse = 1,         // newton-seconds, at the next step
  VelocityChange = 2,  // metres per second, mass ignored
  Acceleration = 5,    // metres per second squared, mass ignored, over the next step
};

enum class CollisionDetectionMode : int {
  Discrete = 0,
  Continuous = 1,  // swept: a fast body stops at what it would pass through
  ContinuousDynamic = 2,
  ContinuousSpeculative = 3,
};

// Freeze flags of a body; a set replaces all flags. World axes.
namespace Freeze {
inline constexpr int None = 0;
inline constexpr int PositionX = 2;
inline constexpr int PositionY = 4;
inline constexpr int PositionZ = 8;
inline constexpr int Position = 14;
inline constexpr int RotationX = 16;
inline constexpr int RotationY = 32;
inline constexpr int RotationZ = 64;
inline constexpr int Rotation = 112;
inline constexpr int All = 126;
}  // namespace Freeze

enum class JointMotion : int { Locked = 0, Limited = 1, Free = 2 };

// Surface of a shape. Two touching shapes use the average of their values.
struct Material {
  float friction = 0.6f;
  float bounciness = 0.0f;
};

enum class ShapeType { Box, Sphere, Capsule, Plane };

// One collision shape of a body, placed in the body's object frame (world units:
// any object scale is already applied to sizes and position).
struct ShapeDesc {
  ShapeType type = ShapeType::Box;
  Vector3 halfExtents{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                    // sphere, capsule
  float height = 2.0f;                    // capsule, total length including both caps
  int direction = 1;                      // capsule axis in the shape frame: 0 X, 1 Y, 2 Z
  Vector3 normal{0, 1, 0};                // plane (static bodies only): points out of the solid side
  float planeOffset = 0.0f;               // plane: distance of the surface from the origin along normal
  Vector3 position{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
  bool trigger = false;                    // takes part in no contact and no collision report
  std::optional<Material> material;       // none: the default material
  const void* key = nullptr;              // caller's identity of the shape (its collider)
};

// Position drive of one angular degree of freedom group of a joint.
struct JointDrive {
  float positionSpring = 0.0f;
  float positionDamper = 0.0f;
  float maximumForce = std::numeric_limits<float>::infinity();
};

// Everything of a joint that may change at any time; read at every solver step.
struct JointSettings {
  JointMotion xMotion = JointMotion::Free, yMotion = JointMotion::Free, zMotion = JointMotion::Free;
  JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free,
              angularZMotion = JointMotion::Free;
  float linearLimit = 0.0f;          // metres, for every limited linear axis
  float lowAngularXLimit = 0.0f;     // degrees, twist about the joint's axis
  float highAngularXLimit = 0.0f;    // degrees
  float angularYLimit = 0.0f;        // degrees, symmetric swing about the joint's up direction
  float angularZLimit = 0.0f;        // degrees, symmetric swing about the joint's forward direction
  JointDrive angularXDrive;
  JointDrive angularYZDrive;
  // Raw components; normalised when handed to the solver. Identity holds the pose
  // the joint was created in (see Joint for the exact convention).
  Quaternion targetRotation{1, 0, 0, 0};
  float breakForce = std::numeric_limits<float>::infinity();  // newtons; 0 breaks at once
};

class Body;

// A shape pair that began touching during the last step. The normal points from
// B's surface towards A; the point lies between the two surfaces; the relative
// velocity is A's minus B's linear velocity just before they met.
struct ContactEvent {
  Body* bodyA = nullptr;
  Body* bodyB = nullptr;
  const void* shapeA = nullptr;
  const void* shapeB = nullptr;
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 1, 0};
  Vector3 relativeVelocity{0, 0, 0};
};

}  // namespace physics

}  // namespace rb
