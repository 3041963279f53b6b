#pragma once
// What the window draws of a scene, gathered without any GL: every enabled,
// non-trigger collider as a solid at its object's world pose, with the colour of
// the fighter (or prop) it belongs to, and the view of the scene's main camera.
// Kept apart from the renderer so tests can check the picture's inputs directly.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "engine/Prelude.h"

namespace rb { class Camera; }
using rb::Camera;
class RagdollCharacter;

namespace viewer {

enum class SolidShape { Box, Sphere, Capsule };

struct Solid {
  SolidShape shape = SolidShape::Box;
  // Object frame of the collider: world position and rotation of its object,
  // then the collider's centre (scaled) inside it.
  Vector3 position{0, 0, 0};
  Quaternion rotation = IdentityQuat();
  Vector3 halfExtents{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                    // sphere, capsule
  float height = 2.0f;                    // capsule, caps included
  int direction = 1;                      // capsule axis 0 X, 1 Y, 2 Z
  Color color;
  GameObject* object = nullptr;  // the collider's object
  GameObject* fighter = nullptr; // the fighter it is part of, if any

  // Unit shape (box of side 1, sphere of radius 1, capsule's cylinder of radius 1
  // and length 1 along Y) to world.
  Matrix4 Model() const;
};

// A fighter's colours: index 0 player side, the others by order of appearance.
Color FighterColor(const std::string& tag, int index);

// The fighter (object carrying a RagdollCharacter) an object belongs to.
GameObject* FighterOf(GameObject* o);

std::vector<Solid> CollectSolids(Scene& scene);

// The camera the picture is seen through: the view and projection of the
// scene's main camera (same mapping as Camera::WorldToScreenPoint), or an orbit
// camera when free look is on.
struct View {
  Vector3 eye{0, 2, -10};
  Quaternion rotation = IdentityQuat();
  float fieldOfView = 60.0f;
  float nearPlane = 0.3f;
  float farPlane = 1000.0f;
  float aspect = 16.0f / 9.0f;

  Matrix4 ViewMatrix() const;
  Matrix4 Projection() const;
  Matrix4 ViewProjection() const { return Projection() * ViewMatrix(); }
  // Pixels from the top-left corner of a width x height picture; z is the
  // distance in front of the eye (negative: behind).
  Vector3 ToPixels(const Vector3& world, int width, int height) const;
};

View ViewOf(const Camera& camera, float aspect);

// A free-look camera orbiting a point.
struct OrbitCamera {
  Vector3 target{0, 1, 2};
  float yaw = 90.0f;     // degrees about Y
  float pitch = 15.0f;   // degrees above the horizon
  float distance = 9.0f;
  View ToView(float aspect) const;
};

}  // namespace viewer
