/*
 * Moves the camera in two stages: Update turns pointer motion into the angles currentX and
 * currentY, and FixedUpdate turns those angles, or a fixed offset, into a damped move around the
 * player root. The two orbiting modes share Orbit, which reads the arm that FixedUpdate has just
 * set. Without a camera or a root the physics step does nothing, though pointer motion still
 * changes the angles.
 */
#include "camera/CameraController.h"

#include "camera/CameraPlatform.h"

void CameraController::Start() {
  LockAndHideCursor();
  if (!camera_) camera_ = MainCamera();
}

void CameraController::Update() {
  if (!rotateCamera) return;
  currentX += Input::GetAxis("Mouse X") * rotateSpeed;
  currentY += Input::GetAxis("Mouse Y") * rotateSpeed;
  currentY = Clamp(currentY, minAngle, maxAngle);
}

void CameraController::FixedUpdate() {
  if (!camera_ || !PlayerRoot) return;
  const Vector3 P = PlayerRoot->position();
  const float t = Clamp01(smoothness);

  if (successCamera) {
    const float dt = Time::deltaTime();
    currentX += dt * successCameraSpeed;
    currentY += dt * successCameraSpeed;
    // A pitch at -45 climbs to -10 in about 1.2 s at the default speed (35 / 30) and then holds,
    // while currentX keeps turning.
    currentY = Clamp(currentY, successMinAngle, successmaxAngle);
    arm_ = Vector3(0, cameraDistance.y, -cameraDistance.z);
    Orbit(P, t);
  } else if (rotateCamera) {
    arm_ = Vector3(0, 0, -distance);
    Orbit(P, t);
  } else {
    Transform& cam = camera_->transform();
    const Vector3 C = cam.position();
    const Quaternion look = LookRotation(P - C);
    cam.SetPosition(C + (P + offset - C) * t);
    cam.SetRotation(Slerp(cam.rotation(), look, smoothness));
  }
}

void CameraController::Orbit(const Vector3& P, float t) {
  // The sign flip turns the default limits of -45 and -10 into pitches of 45 and 10.
  rotation_ = Euler(-currentY, currentX, 0);
  Transform& cam = camera_->transform();
  const Vector3 C = cam.position();
  // Each step closes the fraction t of the remaining gap: at 0.15, a gap of 10 becomes 8.5, then
  // 7.225.
  cam.SetPosition(C + (P + rotation_ * arm_ - C) * t);
  cam.LookAt(P);
}

void CameraController::Reflect(TypeBuilder<CameraController>& t) {
  t.Field("PlayerRoot", &CameraController::PlayerRoot);
  t.Field("distance", &CameraController::distance);
  t.Field("smoothness", &CameraController::smoothness);
  t.Field("rotateCamera", &CameraController::rotateCamera);
  t.Field("rotateSpeed", &CameraController::rotateSpeed);
  t.Field("minAngle", &CameraController::minAngle);
  t.Field("maxAngle", &CameraController::maxAngle);
  t.Field("currentX", &CameraController::currentX);
  t.Field("currentY", &CameraController::currentY);
  t.Field("offset", &CameraController::offset);
  t.Field("successCamera", &CameraController::successCamera);
  t.Field("successCameraSpeed", &CameraController::successCameraSpeed);
  t.Field("successMinAngle", &CameraController::successMinAngle);
  t.Field("successmaxAngle", &CameraController::successmaxAngle);
  t.Field("cameraDistance", &CameraController::cameraDistance);
}
