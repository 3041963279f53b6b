#pragma once
// Striking contacts. `Hand` sits on every body part that can strike (fists,
// feet, head). While a strike has it armed (`attacked`), each collision it
// begins with a body part of another fighter is handed to the hit contract:
// the attacker's CanHitThisTarget, the target's TakeHit, then GiveHit.
//
// No speed threshold applies; the part's recent velocity only gives the
// direction in which the struck fighter is pushed.
#include <functional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Prelude.h"

namespace rb { struct Collision; }
using rb::Collision;
class HitController;
class Redirector;

// A hit that landed: handed to the observer installed with Hand::SetHitObserver
// (reports, traces). `remainingHealth` is the target's health-bar "tempValue"
// after the hit, or NaN when the target has no health bar.
struct LandedHit {
  HitController* attacker = nullptr;
  HitController* target = nullptr;
  GameObject* struckPart = nullptr;  // the body part that took the hit
  GameObject* striker = nullptr;     // the hand, foot, head or weapon that struck
  float remainingHealth = 0;
};

// Velocity sampled once per physics step from the position change; `velocities`
// holds the newest samples first and its mean is the part's velocity.
struct VelocityTrack {
  static void Push(std::vector<Vector3>& velocities, const Vector3& sample);
  static Vector3 Mean(const std::vector<Vector3>& velocities);
  // One physics step: sample (position - oldPos) / dt, push it, remember the position.
  static void Step(std::vector<Vector3>& velocities, Vector3& oldPos, const Vector3& position, float dt);
};

// What a contact test needs to know about the struck object and the striker.
namespace contact_rules {
// Steps shared by hands and weapons: the struck root, unless the contact must be
// ignored (no root, an "Untagged" root, a root tagged like the striker's own
// root, or the striker's immediate parent).
GameObject* StruckRoot(const GameObject& striker, const Collision& col);
// The first contact point, or the struck object's position when none is reported.
Vector3 ContactPoint(const Collision& col);
// Reports a landed hit to the installed observer (if any).
void ReportHit(HitController* attacker, HitController* target, GameObject* struckPart, GameObject* striker);
}  // namespace contact_rules

class Hand : public Component {
  RB_COMPONENT(Hand)

 public:
  using HitObserver = std::function<void(const LandedHit&)>;

  bool attacked = false;
  std::vector<Vector3> velocities = std::vector<Vector3>(2, Vector3(0, 0, 0));

  // Mean of `velocities`; setting pushes one sample.
  Vector3 Velocity() const;
  void SetVelocity(const Vector3& sample);

  // Finds the fighter of `parentObject`: the first proper ancestor with a Redirector.
  void RedirectorConnection(GameObject* parentObject);
  // The nearest proper ancestor of `collision` (the struck object) with a Redirector.
  static Redirector* ChecRedirectorForThisCollider(GameObject* collision);

  Redirector* redirector() const;
  HitController* hitController() const;
  const Vector3& oldPos() const { return oldPos_; }

  // Installs the observer of landed hits (hands, heads and weapons alike);
  // returns the previous one. An empty function removes it.
  static HitObserver SetHitObserver(HitObserver observer);
  static const HitObserver& hitObserver();

  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& col) override;

  static void Reflect(TypeBuilder<Hand>& t);

 private:
  Handle<Redirector> redirector_;
  Handle<HitController> hitController_;
  Vector3 oldPos_{0, 0, 0};
  bool warnedNoFighter_ = false;
};
