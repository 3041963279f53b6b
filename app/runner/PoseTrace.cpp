/*
 * Turns the scene's bodies and joints into JSON lines. The constructor walks the active objects
 * once and keeps the rig and joint tables in header_, along with each configurable joint's angular
 * motions in headerMotions_. WriteFrame then builds a line from the current poses, adds the joints
 * whose motions have left that baseline, and merges header_ into the first line only. Since first_
 * is never set back, another header needs another writer. Objects are matched between the header
 * and later frames by the path that NameOf returns.
 */
#include "app/runner/PoseTrace.h"

#include <cmath>

#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"

using json = nlohmann::ordered_json;

namespace {

// Five decimals keep a tenth of a millimetre and a small file.
double Round(float v) { return std::isfinite(v) ? std::round(double(v) * 1e5) / 1e5 : 0.0; }
// Components pass through Round, so 1.234567 is written as 1.23457 and a NaN or infinity, which
// JSON cannot express, as 0.
json Vec(const Vector3& v) { return json::array({Round(v.x), Round(v.y), Round(v.z)}); }
json Quat4(const Quaternion& q) { return json::array({Round(q.x), Round(q.y), Round(q.z), Round(q.w)}); }

// Shape name and sizes as the collider's fields give them.
void Describe(const Collider& c, json& out) {
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    out["shape"] = "box";
    out["size"] = Vec(box->size);
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    out["shape"] = "sphere";
    out["size"] = json::array({Round(sphere->radius)});
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    out["shape"] = "capsule";
    out["size"] = json::array({Round(capsule->radius), Round(capsule->height), capsule->direction});
  } else {
    out["shape"] = "unknown";
    out["size"] = json::array();
  }
}

json Motion(int x, int y, int z) { return json::array({x, y, z}); }
json Motion(physics::JointMotion x, physics::JointMotion y, physics::JointMotion z) {
  return Motion(static_cast<int>(x), static_cast<int>(y), static_cast<int>(z));
}

}  // namespace

// Turns "/Player/RightHand" into "Player/RightHand". The result is also the key of headerMotions_,
// so the constructor and ChangedMotions must both name objects through here.
std::string PoseTraceWriter::NameOf(const GameObject& o) {
  std::string path = o.Path();
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  return path;
}

PoseTraceWriter::PoseTraceWriter(Scene& scene, std::ostream& out, std::vector<PoseTraceRig> rigs)
    : scene_(scene), out_(out) {
  json rigJson = json::array();
  for (const PoseTraceRig& r : rigs) {
    json parts = json::object();
    // A role without an object stays in the table with a null value, so readers still see the
    // role.
    for (const auto& [role, object] : r.parts) parts[role] = object ? json(NameOf(*object)) : json(nullptr);
    rigJson.push_back({{"fighter", r.fighter}, {"tag", r.tag}, {"parts", std::move(parts)}});
  }
  json joints = json::array();
  for (GameObject* o : scene_.objects()) {
    if (!o->activeInHierarchy()) continue;
    for (Joint* j : o->GetComponents<Joint>()) {
      const Transform& tb = o->transform();
      json e;
      e["body"] = NameOf(*o);
      const Rigidbody* a = j->connectedBody;
      e["connected"] = a ? json(NameOf(*a->gameObject())) : json(nullptr);
      // Without a connected body the joint hangs on the world, whose frame is the identity
      // rotation at the origin; the formulas below then need no special case.
      const Quaternion qA = a ? a->gameObject()->transform().rotation() : IdentityQuat();
      const Vector3 pA = a ? a->gameObject()->transform().position() : Vector3(0);
      const Vector3 anchorWorld = tb.TransformPoint(j->anchor);
      e["anchor"] = Vec(j->anchor);
      // The anchor goes to world space and from there into the connected body's frame by removing
      // its position and rotation, not its scale. With that body unrotated at (0, 1, 0) and the
      // anchor at world (0, 1.5, 0), the result is (0, 0.5, 0).
      e["connectedAnchor"] = Vec(Inverse(qA) * (anchorWorld - pA));
      e["axis"] = Vec(j->axis);
      // This is the rotation that, applied after qA, gives the body's own rotation. It describes
      // the rest pose only if the bodies have not moved since loading.
      e["rest"] = Quat4(Inverse(qA) * tb.rotation());
      if (auto* cj = dynamic_cast<ConfigurableJoint*>(j)) {
        e["type"] = "configurable";
        e["secondaryAxis"] = Vec(cj->secondaryAxis);
        e["angularMotion"] = Motion(cj->angularXMotion, cj->angularYMotion, cj->angularZMotion);
        headerMotions_[NameOf(*o)] = {static_cast<int>(cj->angularXMotion), static_cast<int>(cj->angularYMotion),
                                      static_cast<int>(cj->angularZMotion)};
        e["linearMotion"] = Motion(cj->xMotion, cj->yMotion, cj->zMotion);
        e["limits"] = json::array({Round(cj->lowAngularXLimit.limit), Round(cj->highAngularXLimit.limit),
                                   Round(cj->angularYLimit.limit), Round(cj->angularZLimit.limit)});
      } else if (auto* hj = dynamic_cast<HingeJoint*>(j)) {
        e["type"] = "hinge";
        // A hinge has no second axis of its own, so one is chosen that is not nearly parallel to
        // the main axis: (1, 0, 0) gets Y, while (0, 1, 0) gets Z. The two need not be
        // perpendicular.
        e["secondaryAxis"] = Vec(std::fabs(Normalized(hj->axis).y) < 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, 1));
        // A hinge turns about x only: limited (1) or free (2). Its limits are written in both
        // cases, so a reader must check this value before applying them.
        e["angularMotion"] = Motion(hj->useLimits ? 1 : 2, 0, 0);
        e["linearMotion"] = Motion(0, 0, 0);
        e["limits"] = json::array({Round(hj->limits.min), Round(hj->limits.max), 0, 0});
      } else {
        // Any joint that is neither configurable nor hinge lands here and is written as fully
        // locked.
        e["type"] = "fixed";
        e["secondaryAxis"] = Vec(std::fabs(Normalized(j->axis).y) < 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, 1));
        e["angularMotion"] = Motion(0, 0, 0);
        e["linearMotion"] = Motion(0, 0, 0);
        e["limits"] = json::array({0, 0, 0, 0});
      }
      joints.push_back(std::move(e));
    }
  }
  header_ = {{"rig", std::move(rigJson)}, {"joints", std::move(joints)}};
}

json PoseTraceWriter::Bodies() const {
  json bodies = json::array();
  for (GameObject* o : scene_.objects()) {
    if (!o->activeInHierarchy()) continue;
    Rigidbody* rb = o->GetComponent<Rigidbody>();
    if (!rb) continue;
    const Transform& t = o->transform();
    json b;
    b["name"] = NameOf(*o);
    b["p"] = Vec(t.position());
    b["q"] = Quat4(t.rotation());
    // Colliders of this body: its own first, then those of children that have no body of their own.
    json extra = json::array();
    bool described = false;
    for (Collider* c : o->GetComponentsInChildren<Collider>()) {
      // The child search also reaches colliders that belong to other bodies further down; the
      // attachedRigidbody test leaves those to their own entry. Triggers and disabled colliders
      // are left out.
      if (c->attachedRigidbody() != rb || c->isTrigger || !c->enabled()) continue;
      const Transform& ct = c->transform();
      const Quaternion local = Inverse(t.rotation()) * ct.rotation();
      const Vector3 center = Inverse(t.rotation()) * (ct.TransformPoint(c->center) - t.position());
      // The first collider on the object itself fills the body's main shape; later ones, and those
      // on children, go to the extra list.
      if (!described && c->gameObject() == o) {
        Describe(*c, b);
        b["center"] = Vec(c->center);
        described = true;
        continue;
      }
      json e;
      Describe(*c, e);
      e["center"] = Vec(center);
      e["q"] = Quat4(local);
      extra.push_back(std::move(e));
    }
    // A body whose colliders all sit on children gets shape "none" here and still lists them as
    // extras.
    if (!described) {
      b["shape"] = "none";
      b["size"] = json::array();
      b["center"] = Vec(Vector3(0));
    }
    if (!extra.empty()) b["extra"] = std::move(extra);
    bodies.push_back(std::move(b));
  }
  return bodies;
}

json PoseTraceWriter::ChangedMotions() const {
  json changed = json::object();
  for (GameObject* o : scene_.objects()) {
    if (!o->activeInHierarchy()) continue;
    auto* cj = o->GetComponent<ConfigurableJoint>();
    if (!cj) continue;
    // A joint that was not in the header, such as one inactive at construction, has no baseline to
    // compare with and is skipped.
    auto it = headerMotions_.find(NameOf(*o));
    if (it == headerMotions_.end()) continue;
    const std::array<int, 3> now = {static_cast<int>(cj->angularXMotion), static_cast<int>(cj->angularYMotion),
                                    static_cast<int>(cj->angularZMotion)};
    // With a baseline of [1, 1, 1] and current motions [2, 1, 2], all three values are written.
    // The entry disappears once the joint returns to its baseline, so absence means the header's
    // values hold.
    if (now != it->second) changed[it->first] = json::array({now[0], now[1], now[2]});
  }
  return changed;
}

void PoseTraceWriter::WriteFrame(double time, const Vector2& stick, const std::vector<PoseTraceFighter>& fighters) {
  json line;
  line["t"] = std::round(time * 1e6) / 1e6;
  line["stick"] = json::array({Round(stick.x), Round(stick.y)});
  line["bodies"] = Bodies();
  json fj = json::array();
  for (const auto& f : fighters)
    fj.push_back({{"name", f.name}, {"tag", f.tag}, {"dead", f.dead}, {"health", Round(f.health)}});
  line["fighters"] = std::move(fj);
  if (json motions = ChangedMotions(); !motions.empty()) line["motions"] = std::move(motions);
  if (first_) {
    for (auto& [key, value] : header_.items()) line[key] = value;
    first_ = false;
  }
  out_ << line.dump() << '\n';
}
