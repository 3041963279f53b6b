#pragma once
// Per-fighter hit bookkeeping. As the struck side it decides whether a contact
// counts, lowers health through the fighter's health bar, pushes the struck part
// and the pelvis away from the blow, spawns the hit effect and, when health runs
// out, marks the fighter dead and sends it limp. As the attacker it remembers
// which opponents the current strike already hit, stuns them and plays a haptic.
//
// Health lives in the health bar's state machine: "Reduce Health Bar" lowers it
// by one hit and leaves the remaining health in the float "tempValue" (zero or
// less: no health left).
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Prelude.h"

namespace rb { class Collider; }
using rb::Collider;
class FighterLink;
namespace rb { class Rigidbody; }
using rb::Rigidbody;

class HitController : public Component {
  RB_COMPONENT(HitController)

 public:
  // --- Fields, in declaration order.
  std::vector<Handle<GameObject>> hitBodyParts;  // the parts of this fighter that accept hits
  Handle<Transform> head;                 // aim of the opponents' strikes
  Handle<Transform> pelvis;               // receives the horizontal knock-back; may be empty
  Handle<GameObject> hitParticle;         // effect template spawned at each landed hit; may be empty
  Handle<Rigidbody> rb;                   // rigid body of `pelvis` (first enable)
  Handle<Rigidbody> _tmpRb;               // body of the most recently struck part
  Handle<Collider> col;                   // collider of the own object (first enable)
  Handle<FighterLink> ragdollCharacter;          // the fighter on the same object (first enable)
  std::vector<Handle<HitController>> hitTargets;  // opponents hit by the current strike
  bool dead = false;                      // out of the fight (see IsDead)
  bool receiveHit = false;                // hit stun running
  float receiveHitTimer = 2.0f;           // stun time left; the full time when no stun runs
  float receiveHitTime = 2.0f;            // length of one stun
  int forceFactor = 100;                  // knock-back impulse; 200 from the killing blow on
  Handle<GameObject> healthBarFSM;        // health bar whose state machine holds the health

  // --- The hit contract, in the order a contact uses it: the attacker's
  // CanHitThisTarget, then the target's TakeHit, then (if it landed) the
  // attacker's GiveHit.
  bool TakeHit(GameObject* go, Vector3 point, Vector3 impulse);
  bool CanHitThisTarget(HitController* targetHitController) const;
  void GiveHit(HitController* targetHitController);
  // A new strike starts: every opponent can be hit once more.
  void Attack();
  void ReduceHealth();
  void SetForce();

  // --- For the scenes.
  void Die();
  void Revive();
  void ReciveHit();
  int GetHapticInt(const std::string& KeyName) const;
  bool IsDead() const { return dead; }

  // --- Engine callbacks.
  void Awake() override;       // creates the haptic engine
  void Start() override;       // first enable: rb, col, ragdollCharacter
  void LateUpdate() override;  // hit-stun countdown

  static void Reflect(TypeBuilder<HitController>& t);
};
