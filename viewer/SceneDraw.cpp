/*
 * Turns a scene's colliders into coloured solids, and a camera or orbit pose into the matrices
 * that show them. CollectSolids walks the objects once, resolves each collider to a world pose and
 * picks its colour from the fighter or prop it belongs to. Solid::Model later places a unit mesh
 * there. ViewOf and OrbitCamera::ToView both yield a View, whose matrices serve the 3D drawing and
 * whose ToPixels serves overlays.
 */
#include "viewer/SceneDraw.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Camera.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"

namespace viewer {

// Applied to a mesh from right to left: scale, turn onto the capsule axis, object rotation,
// translation. A capsule is scaled by its radius across the axis only; its length is left to the
// renderer, since stretching the caps would flatten or lengthen them.
Matrix4 Solid::Model() const {
  Matrix4 m = glm::translate(Matrix4(1.0f), position) * glm::mat4_cast(rotation);
  switch (shape) {
    case SolidShape::Box: return glm::scale(m, halfExtents * 2.0f);
    case SolidShape::Sphere: return glm::scale(m, Vector3(radius));
    case SolidShape::Capsule: {
      // The unit capsule pieces lie along Y; turn Y onto the collider's axis.
      if (direction == 0) m = m * glm::mat4_cast(AngleAxis(-90.0f, kVectorForward));
      if (direction == 2) m = m * glm::mat4_cast(AngleAxis(90.0f, kVectorRight));
      return glm::scale(m, Vector3(radius, 1.0f, radius));
    }
  }
  return m;
}

Color FighterColor(const std::string& tag, int index) {
  if (tag == "Player") return {0.20f, 0.45f, 0.95f, 1.0f};
  if (tag == "Boss") return {0.62f, 0.25f, 0.85f, 1.0f};
  // Enemies: reds and oranges, each its own so two of them can be told apart.
  static const Color kEnemies[] = {{0.92f, 0.22f, 0.18f, 1}, {0.95f, 0.55f, 0.12f, 1}, {0.80f, 0.15f, 0.45f, 1},
                                   {0.75f, 0.35f, 0.20f, 1}};
  // A negative index counts as 0, and colours repeat after four: index 5 gives the second one.
  return kEnemies[static_cast<size_t>(std::max(index, 0)) % 4];
}

GameObject* FighterOf(GameObject* o) {
  for (GameObject* p = o; p; p = p->parent())
    if (p->GetComponent<RagdollCharacter>()) return p;
  return nullptr;
}

namespace {

Color PropColor(GameObject* o, const Collider* c) {
  if (o->tag == "Weapon" || o->GetComponentInParent<Rigidbody>() == nullptr) {
    if (o->tag == "Weapon") return {0.95f, 0.82f, 0.25f, 1};
    return {0.55f, 0.57f, 0.60f, 1};  // static level geometry: floor, walls
  }
  (void)c;
  return {0.70f, 0.52f, 0.32f, 1};  // moving props: planks, floaters, pooled objects
}

}  // namespace

std::vector<Solid> CollectSolids(Scene& scene) {
  std::vector<Solid> out;
  std::vector<GameObject*> fighters;
  for (GameObject* o : scene.objects()) {
    if (!o->activeInHierarchy() || o->pendingDestroy()) continue;
    for (Collider* c : o->GetComponents<Collider>()) {
      if (!c->enabled() || c->isTrigger) continue;
      // The shape is asked for at the object's world scale, so Model() adds no object scale of its
      // own.
      const physics::ShapeDesc d = c->Shape(o->transform().lossyScale());
      if (d.type == physics::ShapeType::Plane) continue;
      Solid s;
      const Quaternion q = o->transform().rotation();
      s.position = o->transform().position() + q * d.position;
      s.rotation = q * d.rotation;
      s.halfExtents = d.halfExtents;
      s.radius = d.radius;
      s.height = d.height;
      s.direction = d.direction;
      // Whatever is neither box nor sphere becomes a capsule, so a new shape type needs its own
      // case here.
      s.shape = d.type == physics::ShapeType::Box      ? SolidShape::Box
                : d.type == physics::ShapeType::Sphere ? SolidShape::Sphere
                                                       : SolidShape::Capsule;
      s.object = o;
      s.fighter = FighterOf(o);
      // A weapon keeps its own colour while a fighter holds it.
      bool weapon = false;
      for (GameObject* p = o; p && p != s.fighter && !weapon; p = p->parent()) weapon = p->tag == "Weapon";
      if (weapon) {
        s.color = {0.95f, 0.82f, 0.25f, 1};
      } else if (s.fighter) {
        // The index counts the enemies met earlier: with Player, enemy A, enemy B in scene order,
        // B gets 1. A fighter's further colliders find it in the list and get the same colour.
        auto it = std::find(fighters.begin(), fighters.end(), s.fighter);
        int enemyIndex = 0;
        for (auto f = fighters.begin(); f != it; ++f)
          if ((*f)->tag != "Player" && (*f)->tag != "Boss") ++enemyIndex;
        // Added only after the count, because push_back may invalidate the iterator.
        if (it == fighters.end()) fighters.push_back(s.fighter);
        s.color = FighterColor(s.fighter->tag, enemyIndex);
      } else {
        s.color = PropColor(o, c);
      }
      out.push_back(s);
    }
  }
  return out;
}

Matrix4 View::ViewMatrix() const {
  // World to camera: the inverse of the camera's pose. Both frames are
  // left-handed with +Z forward, so no axis is flipped here.
  return glm::mat4_cast(Inverse(rotation)) * glm::translate(Matrix4(1.0f), -eye);
}

// Left-handed with depth from -1 to 1, OpenGL's default clip range; fieldOfView is the vertical
// angle in degrees.
Matrix4 View::Projection() const {
  return glm::perspectiveLH_NO(fieldOfView * math::kDeg2Rad, aspect, nearPlane, farPlane);
}

// With a 90 degree view at 800x600, a point 1 up and 2 ahead has ny = 0.5 and lands at (400, 150).
// Behind the eye x and y come out mirrored, so check the sign of z first.
Vector3 View::ToPixels(const Vector3& world, int width, int height) const {
  const Vector3 local = Inverse(rotation) * (world - eye);
  const float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
  const float z = std::fabs(local.z) < 1e-6f ? 1e-6f : local.z;
  const float nx = local.x / (z * tanHalf * aspect), ny = local.y / (z * tanHalf);
  return Vector3((nx * 0.5f + 0.5f) * static_cast<float>(width), (0.5f - ny * 0.5f) * static_cast<float>(height),
                 local.z);
}

View ViewOf(const Camera& camera, float aspect) {
  View v;
  v.eye = camera.transform().position();
  v.rotation = camera.transform().rotation();
  v.fieldOfView = camera.fieldOfView;
  v.nearPlane = camera.nearClipPlane;
  v.farPlane = camera.farClipPlane;
  // A positive aspect set on the camera wins over the window's.
  v.aspect = camera.aspect > 0 ? camera.aspect : aspect;
  return v;
}

View OrbitCamera::ToView(float aspect) const {
  View v;
  const Quaternion q = Euler(pitch, yaw, 0.0f);
  // Backs away from the target along the view direction, so the target stays in the centre: with
  // no yaw or pitch, target (0, 1, 2) and distance 9 put the eye at (0, 1, -7).
  v.eye = target - q * Vector3(0, 0, distance);
  v.rotation = q;
  v.aspect = aspect;
  return v;
}

}  // namespace viewer
