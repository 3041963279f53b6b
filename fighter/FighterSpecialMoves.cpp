/*
 * Starts the special moves and carries them through their later stages. Each move calls Begin,
 * applies its opening impulse, tween or lean if it has one, and starts a coroutine that waits
 * before the next stage. Punches and kicks are then raised as requests on the fighter, followed by
 * a PlayerPunch or PlayerKick call. Spin and Flip turn the pelvis by the tweened angle and clear
 * isSpecialMove at its end value, while the headbutt clears it at the end of its own routine.
 */
#include "fighter/FighterSpecialMoves.h"

#include <sstream>

#include "combat/Hand.h"
#include "combat/HitController.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/ConfigurableJointExtensions.h"
#include "fighter/FighterRig.h"
#include "fighter/RagdollCharacter.h"

namespace {

using R = RagdollCharacter;

constexpr float kFollowUpDelay = 0.1f;
constexpr float kSpecialMoveSeconds = 3.0f;
// Two full turns in half a second. Spin also takes 720 as its finishing mark, so the tween's end
// value and that test must stay the same number.
constexpr float kSpinDegrees = 720, kSpinSeconds = 0.5f;
constexpr float kFlipDegrees = 360, kFlipSeconds = 0.25f;
constexpr float kHeadbuttWindUp = 0.3f, kHeadbuttArmed = 1.0f;
const Quaternion kHeadbuttLean = Quat(0.4f, 0, 0, 1);  // used as written, not normalised

// An impulse changes the velocity once, by impulse divided by mass, so a heavier part gains less
// speed from the same force setting.
void Push(Rigidbody* body, const Vector3& impulse) { body->AddForce(impulse, ForceMode::Impulse); }

void LogValue(float v, const GameObject* context) {
  std::ostringstream text;
  text << v;
  Log::Info(text.str(), context);
}

}  // namespace

// Common start of every move: normal drives, the fight armed, facing suspended.
void FighterSpecialMoves::Begin() {
  f_.DeactivateRagdoll();
  f_.startFight = true;
  f_.isSpecialMove = true;
  f_.autoRotateTimer = kSpecialMoveSeconds;
}

void FighterSpecialMoves::QuickPunch() {
  Begin();
  f_.StartCoroutine(QuickPunchStrike());
}

void FighterSpecialMoves::JumpingKick() {
  Begin();
  // The trunk takes the lift and the pelvis the forward push, along the way the pelvis faces at
  // this moment.
  Push(rig_.Body(R::kBody), kVectorUp * f_.JumpForce);
  Push(rig_.Body(R::kPelvis), rig_.Object(R::kPelvis)->transform().forward() * f_.TouchForce);
  f_.StartCoroutine(JumpingKickStrike());
}

void FighterSpecialMoves::DoubleLegKick() {
  Begin();
  Push(rig_.Body(R::kBody), kVectorUp * f_.JumpForce);
  Push(rig_.Body(R::kPelvis), rig_.Object(R::kPelvis)->transform().forward() * f_.TouchForce);
  f_.StartCoroutine(DoubleLegKickStrike());
}

void FighterSpecialMoves::SpinKick() {
  Begin();
  Push(rig_.Body(R::kBody), kVectorUp * f_.JumpForce);
  ValueTween::Start(f_.gameObject(), 0, kSpinDegrees, kSpinSeconds, "changeMotionBlur");
  f_.StartCoroutine(SpinKickStrike());
}

void FighterSpecialMoves::SomersaultKick() {
  Begin();
  // The flip needs more height than the other jumps: a JumpForce of 100 lifts with 130 here.
  Push(rig_.Body(R::kBody), kVectorUp * (f_.JumpForce * 1.3f));
  f_.StartCoroutine(SomersaultFlip());
}

void FighterSpecialMoves::Headbutt() {
  Begin();
  ConfigurableJoint* joint = rig_.Joint(R::kBody);
  // The lean and the two freed axes last until HeadbuttStrike restores them, about 1.3 s later
  // (0.3 s wind-up plus 1 s armed).
  joint->targetRotation = kHeadbuttLean;
  joint->angularYMotion = ConfigurableJointMotion::Free;
  joint->angularZMotion = ConfigurableJointMotion::Free;
  f_.StartCoroutine(HeadbuttStrike());
}

// --- Follow-ups.

Routine FighterSpecialMoves::QuickPunchStrike() {
  co_await WaitForSeconds(kFollowUpDelay);
  // The key is read when the delay ends, not when the move starts. Cancelling here drops the
  // strike only; what Begin set stays set.
  if (Input::GetKey(f_.kickLeft)) co_return;
  if (Random::Int(0, 1) == 1) f_.PlayerPunchingRightFSM();
  else f_.PlayerPunchingLefttFSM();
  // This call winds the arm up and starts its hold; the throw comes from a later call, once the
  // hold has run out.
  f_.PlayerPunch();
}

Routine FighterSpecialMoves::JumpingKickStrike() {
  co_await WaitForSeconds(kFollowUpDelay);
  if (Input::GetKey(f_.kickLeft)) co_return;
  if (Random::Int(0, 1) == 1) f_.PlayerKickingRighttFSM();
  else f_.PlayerKickingLefttFSM();
  f_.PlayerKick();
}

Routine FighterSpecialMoves::DoubleLegKickStrike() {
  co_await WaitForSeconds(kFollowUpDelay);
  if (Input::GetKey(f_.kickLeft)) co_return;
  // Both legs are drawn up; only the left kick is kept and thrown.
  f_.PlayerKickingRighttFSM();
  // Winds up the right leg. The left request that follows clears the right kick's flag and sets
  // the shared timer back to 0, so the second PlayerKick winds up the left leg and times that kick
  // alone.
  f_.PlayerKick();
  f_.PlayerKickingLefttFSM();
  f_.PlayerKick();
}

Routine FighterSpecialMoves::SpinKickStrike() {
  co_await WaitForSeconds(kFollowUpDelay);
  if (Input::GetKey(f_.kickLeft)) co_return;
  f_.PlayerKickingRighttFSM();
  f_.PlayerKick();
}

Routine FighterSpecialMoves::SomersaultFlip() {
  co_await WaitForSeconds(kFollowUpDelay);
  // Along world +Z whatever the facing.
  Push(rig_.Body(R::kBody), kVectorForward * f_.JumpForce);
  // The turn takes 0.25 s, so the kick in Flip comes roughly 0.35 s after the move began.
  ValueTween::Start(f_.gameObject(), 0, kFlipDegrees, kFlipSeconds, "changeMotionBlur2");
}

Routine FighterSpecialMoves::HeadbuttStrike() {
  co_await WaitForSeconds(kHeadbuttWindUp);
  if (f_.Head) {
    // Without a strike target the head is armed but not thrown.
    if (f_.punchAndKickTarget) {
      // Normalising keeps the distance to the target out of the strength: a punchForce of 10
      // always pushes with 35.
      const Vector3 aim = Normalized(f_.punchAndKickTarget->position() - f_.Head->transform().position());
      Push(f_.Head, aim * f_.punchForce * 3.5f);
    }
    GameObject* headObject = f_.Head->gameObject();
    Hand* head = headObject->GetComponent<Hand>();
    // The first headbutt may have to add the Hand; later ones find it and only set its flag.
    if (!head) head = headObject->AddComponent<Hand>();
    head->attacked = true;
  }
  if (f_.hitController) f_.hitController->Attack();

  co_await WaitForSeconds(kHeadbuttArmed);
  ConfigurableJoint* joint = rig_.Joint(R::kBody);
  joint->targetRotation = IdentityQuat();
  joint->angularYMotion = ConfigurableJointMotion::Locked;
  joint->angularZMotion = ConfigurableJointMotion::Locked;
  if (f_.Head) {
    // Looked up again rather than kept across the wait, during which the head or its Hand may have
    // been destroyed.
    if (Hand* h = f_.Head->gameObject()->GetComponent<Hand>()) h->attacked = false;
  }
  f_.isSpecialMove = false;
}

// --- Tween updates.

void FighterSpecialMoves::Spin(float degrees) {
  LogValue(degrees, f_.gameObject());
  ConfigurableJointExtensions::SetTargetRotationLocal(rig_.Joint(R::kPelvis), Euler(0, degrees, 0),
                                                      rig_.Object(R::kPelvis)->transform().localRotation());
  // The last update carries exactly the end value and hands the facing back.
  if (degrees >= kSpinDegrees) f_.isSpecialMove = false;
}

void FighterSpecialMoves::Flip(float degrees) {
  LogValue(degrees, f_.gameObject());
  ConfigurableJointExtensions::SetTargetRotationLocal(rig_.Joint(R::kPelvis), Euler(degrees, 0, 0),
                                                      rig_.Object(R::kPelvis)->transform().localRotation());
  if (degrees >= kFlipDegrees) {
    // A held kickLeft key drops the closing kick, but the special move ends either way.
    if (!Input::GetKey(f_.kickLeft)) {
      // Exactly a right-kick request, wound up at once.
      f_.kickingRight = true;
      f_.kickingLeft = false;
      f_.autoAttackTimer = 0;
      f_.autoAttack = true;
      f_.PlayerKick();
    }
    f_.isSpecialMove = false;
  }
}
