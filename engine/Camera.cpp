/*
 * Converts points between world space, the viewport and screen pixels for a perspective camera,
 * and finds the active main camera. The world and viewport pair holds the projection maths; the
 * screen pair scales to and from pixels, and InView tests the viewport result against the clip
 * planes and edges. Depth passes through unchanged as z, which lets a projected point be turned
 * back.
 */
#include "engine/Camera.h"

#include <cmath>

#include "engine/Engine.h"

namespace rb {

float Camera::EffectiveAspect() const {
  if (aspect > 0) return aspect;
  const int h = Screen::height();
  return h > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(h) : 1.0f;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Transform& t = transform();
  const Vector3 local = Inverse(t.rotation()) * (world - t.position());
  // Half the view height at distance 1: 60 degrees gives tan(30) = 0.577, so at z = 10 a point
  // 5.77 up lands on the top edge, y = 1.
  const float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
  const float z = local.z;
  // A point on the camera plane has no projection; keep it finite and far outside.
  const float zs = std::fabs(z) < 1e-6f ? (z < 0 ? -1e-6f : 1e-6f) : z;
  const float nx = local.x / (zs * tanHalf * EffectiveAspect());
  const float ny = local.y / (zs * tanHalf);
  // z keeps its sign, so callers can tell a point behind the camera, whose x and y come out
  // mirrored.
  return Vector3(nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
  const Transform& t = transform();
  const float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
  const float z = v.z;
  const Vector3 local((v.x - 0.5f) * 2.0f * z * tanHalf * EffectiveAspect(), (v.y - 0.5f) * 2.0f * z * tanHalf, z);
  return t.position() + t.rotation() * local;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Vector3 v = WorldToViewportPoint(world);
  return Vector3(v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const {
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  // A screen with no width or height maps to the centre of that axis instead of dividing by zero.
  return ViewportToWorldPoint(Vector3(w > 0 ? s.x / w : 0.5f, h > 0 ? s.y / h : 0.5f, s.z));
}

bool Camera::InView(const Vector3& world) const {
  const Vector3 v = WorldToViewportPoint(world);
  return v.z >= nearClipPlane && v.z <= farClipPlane && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

Camera* Camera::main() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  // An object whose first camera is disabled is passed over for the next tagged one.
  for (GameObject* o : e->scene().FindGameObjectsWithTag("MainCamera"))
    if (o->activeInHierarchy())
      if (auto* c = o->GetComponent<Camera>(); c && c->enabled()) return c;
  return nullptr;
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView).Help("Vertical field of view in degrees.");
  t.Field("nearClipPlane", &Camera::nearClipPlane).Field("farClipPlane", &Camera::farClipPlane);
  t.Field("aspect", &Camera::aspect).Help("Width / height; 0 follows the screen.");
  t.Field("depth", &Camera::depth);
  t.Method("SetFieldOfView", &Camera::SetFieldOfView);
}

}  // namespace rb
