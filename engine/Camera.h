#pragma once
// A perspective camera. It looks along its transform's forward (+Z), with +Y up.
// Screen points are pixels from the bottom-left corner; their z is the distance
// in front of the camera along its view direction.
#include "engine/GameObject.h"

namespace rb {

class Camera : public Component {
  RB_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float aspect = 0.0f;  // width / height; 0 follows the screen
  float depth = 0.0f;

  void SetFieldOfView(float degrees) { fieldOfView = degrees; }
  float EffectiveAspect() const;
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;  // screen z = distance along the view
  Vector3 WorldToViewportPoint(const Vector3& world) const;  // [0, 1] across the view
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  // Whether a world point is inside the view volume.
  bool InView(const Vector3& world) const;

  // The first active camera on an object tagged "MainCamera" (null when none).
  static Camera* main();

  static void Reflect(TypeBuilder<Camera>& t);
};

}  // namespace rb
