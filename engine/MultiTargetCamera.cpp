#include "engine/MultiTargetCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace rb {

Camera* MultiTargetCamera::camera() const {
  if (Camera* c = targetCamera) return c;
  return GetComponent<Camera>();
}

bool MultiTargetCamera::ComputePose(Vector3& position, Quaternion& rotation) const {
  Vector3 lo(math::kInfinity), hi(-math::kInfinity);
  int n = 0;
  for (Transform* t : targets) {
    if (!t) continue;  // a target object destroyed since it was set
    const Vector3 p = t->position();
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    ++n;
  }
  if (n == 0) return false;
  rotation = Euler(pitch, yaw, roll);
  const Vector3 centre = (lo + hi) * 0.5f;
  const Camera* cam = camera();
  const float fov = cam ? cam->fieldOfView : 60.0f;
  const float aspect = cam ? cam->EffectiveAspect() : 1.0f;
  const float tanV = std::tan(fov * 0.5f * math::kDeg2Rad);
  const float tanH = tanV * aspect;
  const Quaternion inv = Inverse(rotation);
  // The camera sits at centre - forward * d; a target at local offset (x, y, z)
  // from the centre is then at depth d + z and needs |x| + padding <= (d + z) tanH.
  float d = minimumDistance;
  for (Transform* t : targets) {
    if (!t) continue;  // a target object destroyed since it was set
    const Vector3 l = inv * (t->position() - centre);
    d = std::max(d, (std::fabs(l.x) + padding) / tanH - l.z);
    d = std::max(d, (std::fabs(l.y) + padding) / tanV - l.z);
  }
  d = std::min(d, maximumDistance);
  position = centre - (rotation * kVectorForward) * d;
  return true;
}

void MultiTargetCamera::LateUpdate() {
  Vector3 p;
  Quaternion q;
  if (!ComputePose(p, q)) return;
  Transform& t = camera() ? camera()->transform() : transform();
  if (smoothing > 0) {
    const float k = 1.0f - std::exp(-smoothing * Time::deltaTime());
    p = t.position() + (p - t.position()) * k;
  }
  t.SetPositionAndRotation(p, q);
}

void MultiTargetCamera::Reflect(TypeBuilder<MultiTargetCamera>& t) {
  t.Field("pitch", &MultiTargetCamera::pitch).Field("yaw", &MultiTargetCamera::yaw).Field("roll", &MultiTargetCamera::roll);
  t.Field("padding", &MultiTargetCamera::padding).Help("World units kept free around the targets.");
  t.Field("minimumDistance", &MultiTargetCamera::minimumDistance).Field("maximumDistance", &MultiTargetCamera::maximumDistance);
  t.Field("smoothing", &MultiTargetCamera::smoothing).Field("targets", &MultiTargetCamera::targets);
  t.Field("targetCamera", &MultiTargetCamera::targetCamera);
}

}  // namespace rb
