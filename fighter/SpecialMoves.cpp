// Special moves of the fighter: quick punch, jumping kicks, spin kick,
// somersault kick and headbutt, with the tween callbacks that turn the pelvis.
//
// Every move resets the drives, arms the fight and suspends the automatic
// facing for up to 3 s (`isSpecialMove`); the follow-up strikes are ordinary
// requested strikes whose throws the frame loop completes. Holding the
// `kickLeft` key when a follow-up is due cancels it.
#include <sstream>

#include "combat/Hand.h"
#include "combat/HitController.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/physics/PhysicsComponents.h"
#include "fighter/ConfigurableJointExtensions.h"
#include "fighter/RagdollCharacter.h"

namespace {

constexpr float kFollowUpDelay = 0.1f;
constexpr float kSpecialMoveSeconds = 3.0f;
constexpr float kSpinDegrees = 720, kSpinSeconds = 0.5f;
constexpr float kFlipDegrees = 360, kFlipSeconds = 0.25f;
constexpr float kHeadbuttWindUp = 0.3f, kHeadbuttArmed = 1.0f;
const Quaternion kHeadbuttLean = Quat(0.4f, 0, 0, 1);  // used as written, not normalised

void Push(Rigidbody* body, const Vector3& impulse) {
  if (body) body->AddForce(impulse, ForceMode::Impulse);
}

void LogValue(float v, const GameObject* context) {
  std::ostringstream text;
  text << v;
  Log::Info(text.str(), context);
}

// Common start of every move: normal drives, the fight armed, facing suspended.
void BeginSpecialMove(RagdollCharacter& f) {
  f.DeactivateRagdoll();
  f.startFight = true;
  f.isSpecialMove = true;
  f.autoRotateTimer = kSpecialMoveSeconds;
}

}  // namespace

void RagdollCharacter::deneme1() {
  BeginSpecialMove(*this);
  StartCoroutine(Deneme1Strike());
}

void RagdollCharacter::deneme2() {
  BeginSpecialMove(*this);
  Push(PartBody(kBody), kVectorUp * JumpForce);
  if (GameObject* pelvis = Part(kPelvis)) Push(PartBody(kPelvis), pelvis->transform().forward() * TouchForce);
  StartCoroutine(Deneme2Strike());
}

void RagdollCharacter::deneme3() {
  BeginSpecialMove(*this);
  Push(PartBody(kBody), kVectorUp * JumpForce);
  if (GameObject* pelvis = Part(kPelvis)) Push(PartBody(kPelvis), pelvis->transform().forward() * TouchForce);
  StartCoroutine(Deneme3Strike());
}

void RagdollCharacter::deneme4() {
  BeginSpecialMove(*this);
  Push(PartBody(kBody), kVectorUp * JumpForce);
  ValueTween::Start(gameObject(), 0, kSpinDegrees, kSpinSeconds, "changeMotionBlur");
  StartCoroutine(Deneme4Strike());
}

void RagdollCharacter::deneme6() {
  BeginSpecialMove(*this);
  Push(PartBody(kBody), kVectorUp * (JumpForce * 1.3f));
  StartCoroutine(Deneme6Flip());
}

void RagdollCharacter::deneme7() {
  BeginSpecialMove(*this);
  if (ConfigurableJoint* joint = PartJoint(kBody)) {
    joint->targetRotation = kHeadbuttLean;
    joint->angularYMotion = ConfigurableJointMotion::Free;
    joint->angularZMotion = ConfigurableJointMotion::Free;
  }
  StartCoroutine(Deneme7Headbutt());
}

// --- Follow-ups.

Routine RagdollCharacter::Deneme1Strike() {
  co_await WaitForSeconds(kFollowUpDelay);
  if (Input::GetKey(kickLeft)) co_return;
  if (Random::Int(0, 1) == 1) PlayerPunchingRightFSM();
  else PlayerPunchingLefttFSM();
  PlayerPunch();
}

Routine RagdollCharacter::Deneme2Strike() {
  co_await WaitForSeconds(kFollowUpDelay);
  if (Input::GetKey(kickLeft)) co_return;
  if (Random::Int(0, 1) == 1) PlayerKickingRighttFSM();
  else PlayerKickingLefttFSM();
  PlayerKick();
}

Routine RagdollCharacter::Deneme3Strike() {
  co_await WaitForSeconds(kFollowUpDelay);
  if (Input::GetKey(kickLeft)) co_return;
  // Both legs are drawn up; only the left kick is kept and thrown.
  PlayerKickingRighttFSM();
  PlayerKick();
  PlayerKickingLefttFSM();
  PlayerKick();
}

Routine RagdollCharacter::Deneme4Strike() {
  co_await WaitForSeconds(kFollowUpDelay);
  if (Input::GetKey(kickLeft)) co_return;
  PlayerKickingRighttFSM();
  PlayerKick();
}

Routine RagdollCharacter::Deneme6Flip() {
  co_await WaitForSeconds(kFollowUpDelay);
  // Along world +Z whatever the facing.
  Push(PartBody(kBody), kVectorForward * JumpForce);
  ValueTween::Start(gameObject(), 0, kFlipDegrees, kFlipSeconds, "changeMotionBlur2");
}

Routine RagdollCharacter::Deneme7Headbutt() {
  co_await WaitForSeconds(kHeadbuttWindUp);
  Hand* head = nullptr;
  if (Head) {
    // Without a strike target the head is armed but not thrown.
    if (punchAndKickTarget) {
      const Vector3 aim = Normalized(punchAndKickTarget->position() - Head->transform().position());
      Push(Head, aim * punchForce * 3.5f);
    }
    GameObject* headObject = Head->gameObject();
    head = headObject->GetComponent<Hand>();
    if (!head) head = headObject->AddComponent<Hand>();
    head->attacked = true;
  }
  if (hitController) hitController->Attack();

  co_await WaitForSeconds(kHeadbuttArmed);
  if (ConfigurableJoint* joint = PartJoint(kBody)) {
    joint->targetRotation = IdentityQuat();
    joint->angularYMotion = ConfigurableJointMotion::Locked;
    joint->angularZMotion = ConfigurableJointMotion::Locked;
  }
  if (Head) {
    if (Hand* h = Head->gameObject()->GetComponent<Hand>()) h->attacked = false;
  }
  isSpecialMove = false;
}

// --- Tween updates: the spin about Y and the flip about X of the pelvis.

void RagdollCharacter::changeMotionBlur(float newValue) {
  LogValue(newValue, gameObject());
  GameObject* pelvis = Part(kPelvis);
  ConfigurableJoint* joint = PartJoint(kPelvis);
  if (pelvis && joint)
    ConfigurableJointExtensions::SetTargetRotationLocal(joint, Euler(0, newValue, 0), pelvis->transform().localRotation());
  if (newValue >= kSpinDegrees) isSpecialMove = false;
}

void RagdollCharacter::changeMotionBlur2(float newValue) {
  LogValue(newValue, gameObject());
  GameObject* pelvis = Part(kPelvis);
  ConfigurableJoint* joint = PartJoint(kPelvis);
  if (pelvis && joint)
    ConfigurableJointExtensions::SetTargetRotationLocal(joint, Euler(newValue, 0, 0), pelvis->transform().localRotation());
  if (newValue >= kFlipDegrees) {
    if (!Input::GetKey(kickLeft)) {
      kickingRight = true;
      kickingLeft = false;
      autoAttackTimer = 0;
      autoAttack = true;
      PlayerKick();
    }
    isSpecialMove = false;
  }
}
