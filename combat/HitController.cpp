/*
 * Resolves a hit on both sides and keeps the state that limits repeated hits. Attack empties
 * hitTargets, CanHitThisTarget refuses opponents already in it, and GiveHit adds one after its
 * TakeHit has succeeded. TakeHit runs ReduceHealth before pushing the bodies; when no health is
 * left, that call goes through SetForce, which raises the force and sets dead. GiveHit also sets
 * the target's receiveHit, which the target's LateUpdate clears once its timer runs out.
 */
#include "combat/HitController.h"

#include "engine/Engine.h"
#include "engine/HapticFeedback.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/StateMachine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "combat/FighterLink.h"


void HitController::Awake() { HapticFeedback::CreateEngine(); }

void HitController::Start() {
  if (pelvis) rb = pelvis->gameObject()->GetComponent<Rigidbody>();
  col = GetComponent<Collider>();
  ragdollCharacter = GetComponent<FighterLink>();
}

// Returns true only for a landed hit; a refusal changes nothing. The struck object must itself be
// in hitBodyParts, as a child of a listed part does not match.
bool HitController::TakeHit(GameObject* go, Vector3 point, Vector3 impulse) {
  if (dead || !go) return false;
  bool listed = false;
  for (GameObject* part : hitBodyParts) {
    if (part == go) {
      listed = true;
      break;
    }
  }
  if (!listed) return false;

  // Health first: the killing blow is already pushed with the raised force.
  ReduceHealth();

  _tmpRb = go->GetComponent<Rigidbody>();
  // Only the direction of impulse counts: (3, 0, 4) becomes (60, 0, 80) at force 100, or (120, 0,
  // 160) on the killing blow.
  if (_tmpRb) _tmpRb->AddForceAtPosition(Normalized(impulse) * static_cast<float>(forceFactor), point, physics::ForceMode::Impulse);
  if (rb) {
    // Height is dropped before normalizing, so the pelvis gets the full force sideways: (3, 4, 0)
    // gives (100, 0, 0).
    rb->AddForce(Normalized(Vector3(impulse.x, 0, impulse.z)) * static_cast<float>(forceFactor),
                 physics::ForceMode::Impulse);
  }
  if (hitParticle) Instantiate(hitParticle, point, IdentityQuat());
  return true;
}

void HitController::ReduceHealth() {
  // Without a linked health bar the fighter cannot lose health.
  StateMachineComponent* machine = healthBarFSM ? StateMachineComponent::Find(healthBarFSM) : nullptr;
  if (!machine) return;
  // The event must come before the read, since tempValue holds the remaining health only after the
  // subtraction.
  machine->SendEvent("Reduce Health Bar");
  const float health = machine->GetFloat("tempValue");
  if (health > 0) return;  // zero, negative or not a number: no health left
  SetForce();
}

void HitController::SetForce() {
  Log::Info(gameObject()->tag + " SetForce ", gameObject());
  forceFactor = 200;
  if (ragdollCharacter) ragdollCharacter->ActivateRagdoll();
  dead = true;
  receiveHitTimer = receiveHitTime;
}

bool HitController::CanHitThisTarget(HitController* targetHitController) const {
  for (const HitController* h : hitTargets) {
    if (h == targetHitController) return false;
  }
  return true;
}

void HitController::GiveHit(HitController* targetHitController) {
  // The stun and the list entry come before the haptic check, so they apply with haptics off too.
  if (!targetHitController) return;
  targetHitController->receiveHit = true;
  hitTargets.push_back(targetHitController);
  if (PlayerPrefs::GetInt("hapticToggle", 0) == 0) return;
  GameObject* target = targetHitController->gameObject();
  if (target->CompareTag("Player")) {
    HapticFeedback::TransientHaptic(0.85f, 0.7f, true, this, -1);
  } else if (target->CompareTag("Enemy") || target->CompareTag("Boss")) {
    HapticFeedback::TransientHaptic(1.0f, 0.05f, true, this, -1);
  }
}

void HitController::Attack() {
  if (!hitTargets.empty()) hitTargets.clear();
}

void HitController::LateUpdate() {
  if (!receiveHit) return;
  // A further hit that does not kill leaves a running timer alone: with 0.5 left, the stun still
  // ends after 0.5 seconds.
  receiveHitTimer -= Time::deltaTime();
  if (receiveHitTimer <= 0) {
    receiveHit = false;
    receiveHitTimer = receiveHitTime;
  }
}

// Unlike SetForce, this neither activates the ragdoll nor changes forceFactor.
void HitController::Die() {
  dead = true;
  receiveHitTimer = receiveHitTime;
}

void HitController::Revive() {
  dead = false;
  if (ragdollCharacter) {
    ragdollCharacter->AlignPlayer();
    ragdollCharacter->DeactivateRagdoll();
  }
  receiveHit = false;
  receiveHitTimer = receiveHitTime;
}

// Ends a running stun early and refills the timer; it does not start one.
void HitController::ReciveHit() {
  receiveHit = false;
  receiveHitTimer = receiveHitTime;
}

int HitController::GetHapticInt(const std::string& KeyName) const { return PlayerPrefs::GetInt(KeyName, 0); }

void HitController::Reflect(TypeBuilder<HitController>& t) {
  using H = HitController;
  t.Field("hitBodyParts", &H::hitBodyParts)
      .Field("head", &H::head)
      .Field("pelvis", &H::pelvis)
      .Field("hitParticle", &H::hitParticle)
      .Field("rb", &H::rb)
      .Field("_tmpRb", &H::_tmpRb)
      .Field("col", &H::col)
      .Field("ragdollCharacter", &H::ragdollCharacter)
      .Field("hitTargets", &H::hitTargets)
      .Field("dead", &H::dead)
      .Field("receiveHit", &H::receiveHit)
      .Field("receiveHitTimer", &H::receiveHitTimer)
      .Field("receiveHitTime", &H::receiveHitTime)
      .Field("forceFactor", &H::forceFactor)
      .Field("healthBarFSM", &H::healthBarFSM);
  t.Property("IsDead", [](const H& h) { return h.IsDead(); });
  t.Method("Attack", &H::Attack).Method("Die", &H::Die).Method("Revive", &H::Revive).Method("ReciveHit", &H::ReciveHit);
}
