/*
 * Validates a fighter's two tables, then caches the pointers behind them so that other code can
 * index by role without looking components up. Resolve runs Check before it fills the slots, which
 * is why the code there tests for null only where a part may be optional. It also records a handle
 * for each distinct object and component, and Intact tests those handles to learn whether the
 * cached pointers still hold.
 */
#include "fighter/FighterRig.h"

#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"

namespace {

// Roles that are physical bodies: a rigid body and a configurable joint each.
constexpr int kPhysicalRoles[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14};
// Roles whose colliders the set-up adjusts (collision ignores, materials).
constexpr int kColliderRoles[6] = {2, 3, 4, 7, 13, 14};

bool IsPhysical(int role) {
  for (int r : kPhysicalRoles)
    if (r == role) return true;
  return false;
}

bool NeedsCollider(int role) {
  for (int r : kColliderRoles)
    if (r == role) return true;
  return false;
}

bool IsOptional(int role) { return role == RagdollCharacter::kComPointer || role == RagdollCharacter::kCameraRig; }

// The names stand in role order, so the two lower arms come last, as 13 and 14. The role is not
// range-checked and must lie between 0 and 14.
const char* RoleName(int role) {
  static constexpr const char* kNames[FighterRig::kPartCount] = {
      "Body",          "Pelvis",       "UpperRightArm", "UpperLeftArm", "UpperRightLeg",
      "LowerRightLeg", "RightFoot",    "UpperLeftLeg",  "LowerLeftLeg", "LeftFoot",
      "ComMarker",     "ComPointer",   "CameraRig",     "LowerRightArm", "LowerLeftArm"};
  return kNames[role];
}

}  // namespace

// An index of -1 gives the field alone, such as "JointParts"; index 4 gives "JointParts/4".
std::string RigProblem::Where() const { return index < 0 ? field : field + "/" + std::to_string(index); }

std::string RigProblem::Message() const { return Where() + ": " + reason; }

std::optional<RigProblem> FighterRig::Check(const RagdollCharacter& f) {
  const auto& parts = f.PlayerParts;
  // The size has to be settled before the loop, which indexes all 15 entries without a bounds
  // check.
  if (parts.size() != static_cast<size_t>(kPartCount))
    return RigProblem{"PlayerParts", -1,
                      "needs " + std::to_string(kPartCount) + " entries (the body-part table), has " +
                          std::to_string(parts.size())};
  for (int role = 0; role < kPartCount; ++role) {
    const GameObject* o = parts[static_cast<size_t>(role)];
    const std::string what = std::string("entry ") + std::to_string(role) + " (" + RoleName(role) + ")";
    if (!o) {
      // An absent optional part skips the component checks below, which would dereference it.
      if (IsOptional(role)) continue;
      return RigProblem{"PlayerParts", role, what + " is missing"};
    }
    if (IsPhysical(role)) {
      if (!o->GetComponent<Rigidbody>()) return RigProblem{"PlayerParts", role, what + " needs a Rigidbody"};
      if (!o->GetComponent<ConfigurableJoint>())
        return RigProblem{"PlayerParts", role, what + " needs a ConfigurableJoint"};
    }
    if (NeedsCollider(role) && !o->GetComponent<Collider>())
      return RigProblem{"PlayerParts", role, what + " needs a collider"};
  }
  const auto& joints = f.JointParts;
  if (joints.size() != static_cast<size_t>(kJointCount))
    return RigProblem{"JointParts", -1,
                      "needs " + std::to_string(kJointCount) + " entries (the joints of the physical parts), has " +
                          std::to_string(joints.size())};
  for (int i = 0; i < kJointCount; ++i) {
    const ConfigurableJoint* j = joints[static_cast<size_t>(i)];
    if (!j) return RigProblem{"JointParts", i, "joint is missing"};
    if (!j->gameObject()->GetComponent<Rigidbody>())
      return RigProblem{"JointParts", i, "the joint's object needs a Rigidbody"};
  }
  return std::nullopt;
}

std::optional<RigProblem> FighterRig::Resolve(const RagdollCharacter& f) {
  // Cleared before the check, so a failure leaves the rig unresolved even if an earlier Resolve
  // succeeded. The slots then still hold their earlier contents, which usable() keeps callers from
  // relying on.
  resolved_ = false;
  if (auto problem = Check(f)) return problem;
  for (int role = 0; role < kPartCount; ++role) {
    PartSlot& slot = parts_[static_cast<size_t>(role)];
    slot.object = f.PlayerParts[static_cast<size_t>(role)];
    slot.body = slot.object ? slot.object->GetComponent<Rigidbody>() : nullptr;
    slot.joint = slot.object ? slot.object->GetComponent<ConfigurableJoint>() : nullptr;
    slot.collider = slot.object ? slot.object->GetComponent<Collider>() : nullptr;
  }
  for (int i = 0; i < kJointCount; ++i) {
    JointSlot& slot = joints_[static_cast<size_t>(i)];
    slot.joint = f.JointParts[static_cast<size_t>(i)];
    slot.object = slot.joint->gameObject();
    slot.body = slot.object->GetComponent<Rigidbody>();
  }
  aliveCount_ = 0;
  auto watch = [this](const HandleRef& ref) {
    if (ref.table == 0) return;
    // The joint table can name joints and bodies already watched through the part table, so
    // repeats are dropped. Even with none, 15 * 4 + 12 * 3 = 96 references just fill alive_, and
    // the append below stays in bounds.
    for (int k = 0; k < aliveCount_; ++k)
      if (alive_[static_cast<size_t>(k)] == ref) return;
    alive_[static_cast<size_t>(aliveCount_++)] = ref;
  };
  auto watchComponent = [&](const Component* c) {
    if (c) watch(c->handleRef());
  };
  for (const PartSlot& p : parts_) {
    if (p.object) watch(p.object->handleRef());
    watchComponent(p.body);
    watchComponent(p.joint);
    watchComponent(p.collider);
  }
  for (const JointSlot& j : joints_) {
    watch(j.object->handleRef());
    watchComponent(j.joint);
    watchComponent(j.body);
  }
  // Forgets the last scan, so that a result for earlier parts does not vouch for the new ones.
  checkedTable_ = 0;
  resolved_ = true;
  return std::nullopt;
}

bool FighterRig::Intact() const {
  // One table for all the slots (it is the engine's running on this thread).
  const HandleTable* table = HandleTable::Current();
  // Without a table no handle can be looked up, so the answer is true only when nothing is being
  // watched.
  if (!table) return aliveCount_ == 0;
  if (checkedTable_ == table->serial() && checkedReleases_ == table->releaseCount()) return true;
  // Reached when the table or its release count has changed since the last good scan. A failed
  // scan leaves the remembered values alone, so the next call does not take the short way out
  // because of it.
  for (int k = 0; k < aliveCount_; ++k)
    if (!table->Resolve(alive_[static_cast<size_t>(k)])) return false;
  checkedTable_ = table->serial();
  checkedReleases_ = table->releaseCount();
  return true;
}
