#pragma once
// The fighter's body, resolved and checked once: the body-part table
// (`PlayerParts`) and the joint table (`JointParts`) of a RagdollCharacter,
// with the rigid body, joint and collider of every part looked up in advance.
// Every job of the fighter (balance, locomotion, strikes, special moves, mode
// switching) reaches the body only through a rig that passed its check, so no
// table is indexed that could be short, empty or lack a component.
//
// What a fighter needs:
//   PlayerParts  15 entries; 0-9, 13 and 14 with a Rigidbody and a
//                ConfigurableJoint; 10 (ComMarker) an object; 11 and 12 optional;
//                colliders on 2, 3, 4, 7, 13 and 14.
//   JointParts   12 joints, each on an object with a Rigidbody.
#include <array>
#include <optional>
#include <string>

#include "engine/Handle.h"
#include "engine/Prelude.h"

namespace rb { class Collider; }
using rb::Collider;
namespace rb { class ConfigurableJoint; }
using rb::ConfigurableJoint;
namespace rb { class GameObject; }
using rb::GameObject;
class RagdollCharacter;
namespace rb { class Rigidbody; }
using rb::Rigidbody;

// What is wrong with a fighter's tables: the field, the entry (or -1 for the
// field as a whole) and the reason, e.g. PlayerParts, 3, "needs a Rigidbody".
struct RigProblem {
  std::string field;
  int index = -1;
  std::string reason;

  // "PlayerParts/3: needs a Rigidbody" (the field's JSON path below the component).
  std::string Where() const;
  std::string Message() const;
};

class FighterRig {
 public:
  static constexpr int kPartCount = 15;
  static constexpr int kJointCount = 12;

  // The first problem of `fighter`'s tables, or none when they are complete.
  // Reads only the two table fields and the components on their entries, so the
  // scene loader can run it on a freshly loaded fighter.
  static std::optional<RigProblem> Check(const RagdollCharacter& fighter);

  // Checks `fighter` and, when its tables are complete, takes its parts over.
  // Returns the problem otherwise and leaves the rig unresolved.
  std::optional<RigProblem> Resolve(const RagdollCharacter& fighter);
  bool resolved() const { return resolved_; }
  // Every part taken over at Resolve still exists, and so does each rigid body,
  // joint and collider taken from them. A part, or a part's component, destroyed
  // on its own (the fighter is normally destroyed whole) leaves the body
  // incomplete. The pointers below are good for as long as this holds: callers
  // check it (usable()) once per routine, and destruction waits for the frame's end.
  bool Intact() const;
  void Invalidate() { resolved_ = false; }
  // Resolved and intact: safe to reach into, from this fighter or another.
  bool usable() const { return resolved_ && Intact(); }

  // Body part by role (PlayerParts index); optional roles may give null.
  GameObject* Object(int role) const { return parts_[static_cast<size_t>(role)].object; }
  Rigidbody* Body(int role) const { return parts_[static_cast<size_t>(role)].body; }
  ConfigurableJoint* Joint(int role) const { return parts_[static_cast<size_t>(role)].joint; }
  Collider* ColliderOf(int role) const { return parts_[static_cast<size_t>(role)].collider; }
  // Entry `i` of the joint table and the body it moves.
  ConfigurableJoint* TableJoint(int i) const { return joints_[static_cast<size_t>(i)].joint; }
  Rigidbody* TableBody(int i) const { return joints_[static_cast<size_t>(i)].body; }
  GameObject* TableObject(int i) const { return joints_[static_cast<size_t>(i)].object; }

 private:
  struct PartSlot {
    GameObject* object = nullptr;
    Rigidbody* body = nullptr;
    ConfigurableJoint* joint = nullptr;
    Collider* collider = nullptr;
  };
  struct JointSlot {
    ConfigurableJoint* joint = nullptr;
    GameObject* object = nullptr;
    Rigidbody* body = nullptr;
  };
  std::array<PartSlot, kPartCount> parts_{};
  // The slots of those objects and components (each once), to notice one that was destroyed.
  static constexpr int kWatchMax = kPartCount * 4 + kJointCount * 3;
  std::array<HandleRef, kWatchMax> alive_{};
  int aliveCount_ = 0;
  // The table and its release count when all of them were last seen alive: until
  // that count moves, nothing can have gone (Intact is asked many times a frame).
  mutable uint32_t checkedTable_ = 0;
  mutable uint64_t checkedReleases_ = 0;
  std::array<JointSlot, kJointCount> joints_{};
  bool resolved_ = false;
};
