#pragma once
// A rigid body (or a static collider) of a physics World. Its pose is the pose of
// the object frame the caller placed its shapes in; the centre of mass and the
// principal axes are derived from the shapes and kept inside.
#include <memory>
#include <vector>

#include "engine/physics/PhysicsTypes.h"

namespace rb {

namespace physics {

class World;
struct BodyState;

struct BodyDesc {
  Vector3 position{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
  bool isStatic = false;  // never moves; mass ignored; plane shapes allowed
  float mass = 1.0f;
  bool kinematic = false;
  bool useGravity = true;
  int constraints = Freeze::None;
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  float sleepThreshold = 0.0f;  // see Body::SetSleepThreshold
  float restDrag = 0.0f, restSpeed = 0.0f;  // see Body::SetRestDrag
  std::vector<ShapeDesc> shapes;
  void* user = nullptr;
};

class Body {
 public:
  ~Body();
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  void* user() const;
  bool isStatic() const;

  // Object-frame pose. Setting it teleports: velocities are kept, nothing is swept.
  Vector3 position() const;
  Quaternion rotation() const;
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& q);
  void SetPose(const Vector3& p, const Quaternion& q);

  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  Vector3 angularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(const Vector3& w);

  float mass() const;
  void SetMass(float m);
  bool useGravity() const;
  void SetUseGravity(bool on);
  // A kinematic body is moved only by setting its pose; forces, impulses and
  // gravity leave it alone, and dynamic bodies bounce off it.
  bool isKinematic() const;
  void SetKinematic(bool on);
  CollisionDetectionMode collisionDetectionMode() const;
  void SetCollisionDetectionMode(CollisionDetectionMode m);
  int constraints() const;
  void SetConstraints(int flags);
  float drag() const;
  float angularDrag() const;
  void SetDrag(float linear, float angular);
  // Resting. A moving body with a threshold above 0 may sleep: once it and
  // every body touching it or jointed to it have moved slower than their
  // thresholds (metres per second, and for turning the same speed at
  // kSleepRadius from the centre of mass) for kSleepAfterSeconds, they stop
  // being simulated and keep still until something wakes them: an awake body
  // touching one of them, a pose, velocity, force or impulse set on one, or a
  // threshold of 0. 0 (the default) is never asleep. A change of a joint's
  // drive alone wakes nothing.
  static constexpr float kSleepRadius = 0.2f;
  static constexpr float kSleepAfterSeconds = 0.5f;
  float sleepThreshold() const;
  void SetSleepThreshold(float metresPerSecond);
  bool sleeping() const;
  void WakeUp();
  // Drag near rest: while the body moves slower than `belowSpeed` (metres per
  // second; for turning, the same speed at kSleepRadius from the centre of
  // mass) that motion loses speed at `drag` per second on top of the body's own
  // drag. It damps only what is already slow (a slow tip or creep), so a body
  // falling or thrown moves as before. 0 for either turns it off (the default).
  float restDrag() const;
  float restSpeed() const;
  void SetRestDrag(float drag, float belowSpeed);

  // Forces and impulses take effect in the next step (reading the velocity right
  // after an impulse still gives the old value).
  void AddForce(const Vector3& f, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& f, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& t, ForceMode mode = ForceMode::Force);

  Vector3 worldCenterOfMass() const;

  // Replaces every shape; mass distribution follows the new shapes.
  void SetShapes(std::vector<ShapeDesc> shapes);
  const std::vector<ShapeDesc>& shapes() const;

  // A disabled body is out of the world: no contacts, no joints acting on it.
  bool enabled() const;
  void SetEnabled(bool on);

  World& world() const;
  BodyState& state() const { return *s_; }

 private:
  friend class World;
  explicit Body(std::unique_ptr<BodyState> s);
  std::unique_ptr<BodyState> s_;
};

}  // namespace physics

}  // namespace rb
