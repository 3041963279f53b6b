#pragma once
// Drives the main camera around a root object of the player: orbiting it under
// pointer control, orbiting it on its own after a win, or trailing it at a fixed
// offset. The mode is chosen at every physics step; the orbit angles persist
// across mode changes.
#include "engine/Engine.h"

#include "engine/Camera.h"
#include "engine/Prelude.h"

class CameraController : public Component {
  RB_COMPONENT(CameraController)

 public:
  Handle<Transform> PlayerRoot;
  float distance = 10.0f;
  float smoothness = 0.15f;
  bool rotateCamera = true;
  float rotateSpeed = 5.0f;
  float minAngle = -45.0f;
  float maxAngle = -10.0f;
  float currentX = 0.0f;
  float currentY = 0.0f;
  Vector3 offset{0, 0, 0};
  bool successCamera = false;
  float successCameraSpeed = 30.0f;
  float successMinAngle = -45.0f;
  float successmaxAngle = -10.0f;
  Vector3 cameraDistance{0, 0, 0};

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  Camera* camera() const { return camera_; }
  // For scenes without a main camera, and for tests.
  void SetCamera(Camera* c) { camera_ = c; }
  const Quaternion& orbitRotation() const { return rotation_; }
  const Vector3& orbitArm() const { return arm_; }

  static void Reflect(TypeBuilder<CameraController>& t);

 private:
  void Orbit(const Vector3& P, float t);

  Handle<Camera> camera_;
  Quaternion rotation_ = IdentityQuat();
  Vector3 arm_{0, 0, 0};
};
