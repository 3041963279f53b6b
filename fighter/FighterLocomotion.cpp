#include "fighter/FighterLocomotion.h"

#include <algorithm>

#include "combat/HitController.h"
#include "engine/Engine.h"
#include "engine/VirtualJoystick.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/ConfigurableJointExtensions.h"
#include "fighter/FighterParts.h"
#include "fighter/FighterRig.h"
#include "fighter/RagdollCharacter.h"

using fighter_parts::IsOpponentTag;
using fighter_parts::SetDrive;
using fighter_parts::WithX;

namespace {

// The centre-of-mass marker of the fighter on `o`, if it is a fighter with a
// complete body.
GameObject* MarkerOf(GameObject* o) {
  auto* fighter = o ? o->GetComponent<RagdollCharacter>() : nullptr;
  return fighter && fighter->rig().usable() ? fighter->rig().Object(RagdollCharacter::kComMarker) : nullptr;
}

// Turns the pelvis target toward the opponent, seen from the player, about the
// vertical only. A look direction that kept the height difference pitched the pelvis
// whenever the two markers stood at different heights: over a lying opponent
// the player bowed onto it while the opponent, which shares the same look
// direction through its turned start rotation, arched away from it; both fell,
// and the last target, kept once the fight is over, walked the winner off.
// With the two points level there is no turn to take, and the facing stays.
void FaceToward(ConfigurableJoint* pelvisJoint, const Vector3& from, const Vector3& to, const Quaternion& start) {
  Vector3 d = to - from;
  d.y = 0;
  if (Dot(d, d) < 1e-8f) return;
  ConfigurableJointExtensions::SetTargetRotationLocal(pelvisJoint, LookRotation(d, kVectorUp), start);
}

}  // namespace

void FighterLocomotion::Rotation() {
  GameObject& self = *f_.gameObject();
  ConfigurableJoint* pelvisJoint = rig_.Joint(RagdollCharacter::kPelvis);
  // What makes each fighter face its opponent is this start rotation, the
  // local rotation of its own marker: every fighter gets the same look direction.
  const Quaternion start = rig_.Object(RagdollCharacter::kComMarker)->transform().localRotation();

  if (!f_.enemy && f_.punchAndKickTarget && f_.player) {
    if (GameObject* playerMarker = MarkerOf(f_.player)) {
      const Vector3 d = f_.punchAndKickTarget->position() - playerMarker->transform().position();
      ConfigurableJointExtensions::SetTargetRotationLocal(pelvisJoint, LookRotation(d, kVectorUp), start);
    }
  }
  if (f_.isSpecialMove) return;
  if (!(self.CompareTag("Player") || IsOpponentTag(self)) || !f_.enemy || !f_.player) return;
  GameObject* enemyMarker = MarkerOf(f_.enemy);
  GameObject* playerMarker = MarkerOf(f_.player);
  if (!enemyMarker || !playerMarker) return;
  FaceToward(pelvisJoint, playerMarker->transform().position(), enemyMarker->transform().position(), start);
}

void FighterLocomotion::Movement() {
  GameObject& self = *f_.gameObject();
  Rigidbody* pelvis = rig_.Body(RagdollCharacter::kPelvis);
  pelvis->constraints = physics::Freeze::PositionX;

  if (self.CompareTag("Player") && f_.variableJoystick) {
    const Vector2 s = f_.variableJoystick->Direction();
    const Vector3 v = pelvis->velocity();
    pelvis->SetVelocity(Vector3(0, v.y, s.x * f_.moveSpeed));
  }

  // Opponents walk toward the player along their own facing, pause for 3 s once
  // within 2 units, and neither walk nor count down while stunned.
  if (IsOpponentTag(self) && !(f_.hitController && f_.hitController->receiveHit)) {
    auto* playerFighter = f_.player ? f_.player->GetComponent<RagdollCharacter>() : nullptr;
    auto* enemyFighter = f_.enemy ? f_.enemy->GetComponent<RagdollCharacter>() : nullptr;
    if (!playerFighter || !enemyFighter) return;
    const float d = Distance(playerFighter->COM, enemyFighter->COM);
    if (d <= 2) {
      f_.followPlayerTimer = 3;
    } else if (f_.followPlayerTimer > 0) {
      f_.followPlayerTimer -= Time::deltaTime();
    } else {
      const Vector3 v = pelvis->velocity();
      const float fz = rig_.Object(RagdollCharacter::kPelvis)->transform().forward().z;
      pelvis->SetVelocity(Vector3(0, v.y, f_.moveSpeed * 0.3f * fz));
    }
  }
}

void FighterLocomotion::Crouch() {
  if (IsOpponentTag(*f_.gameObject()) || !f_.variableJoystick) return;
  const float y = f_.variableJoystick->Direction().y;
  f_.tmpJoystickY = y;
  Rigidbody* pelvis = rig_.Body(RagdollCharacter::kPelvis);
  Rigidbody* rightFoot = rig_.Body(RagdollCharacter::kRightFoot);
  Rigidbody* leftFoot = rig_.Body(RagdollCharacter::kLeftFoot);
  if (y < -0.5f) {
    const Vector3 v = pelvis->velocity();
    pelvis->SetVelocity(Vector3(v.x, f_.moveSpeed * y, v.z));
    rightFoot->constraints = physics::Freeze::Rotation;
    leftFoot->constraints = physics::Freeze::Rotation;
    pelvis->constraints = pelvis->constraints | physics::Freeze::Rotation;
    SetDrive(rig_.TableJoint(0), f_.CoreStiffness);
    SetDrive(rig_.TableJoint(1), f_.CoreStiffness);
  } else {
    rightFoot->constraints = physics::Freeze::None;
    leftFoot->constraints = physics::Freeze::None;
    pelvis->constraints = pelvis->constraints & ~physics::Freeze::Rotation;
    SetDrive(rig_.TableJoint(0), f_.Spring500);
    SetDrive(rig_.TableJoint(1), f_.PelvisStiffness);
  }
}

void FighterLocomotion::LegsMoving() {
  const float dt = Time::fixedDeltaTime();
  const float G = f_.LegsHeight;
  const float zRight = rig_.Object(RagdollCharacter::kRightFoot)->transform().position().z;
  const float zLeft = rig_.Object(RagdollCharacter::kLeftFoot)->transform().position().z;

  // Only the first step after standing still is chosen here (any start sets
  // both flags); the following steps alternate by hand-over.
  if (f_.WalkF) {
    if (zRight < zLeft && !f_.StepL && !f_.Flag_Leg_R) f_.StepR = f_.Flag_Leg_R = f_.Flag_Leg_L = true;
    if (zLeft < zRight && !f_.StepR && !f_.Flag_Leg_L) f_.StepL = f_.Flag_Leg_R = f_.Flag_Leg_L = true;
  }
  if (f_.WalkB) {
    if (zLeft < zRight && !f_.StepL && !f_.Flag_Leg_R) f_.StepR = f_.Flag_Leg_R = f_.Flag_Leg_L = true;
    if (zRight < zLeft && !f_.StepR && !f_.Flag_Leg_L) f_.StepL = f_.Flag_Leg_R = f_.Flag_Leg_L = true;
  }

  // Increments add to the target left by the previous step and stay unnormalised.
  auto addX = [](ConfigurableJoint* j, float dx) {
    const Quaternion t = j->targetRotation;
    j->targetRotation = WithX(t, t.x + dx);
  };
  auto ease = [](ConfigurableJoint* j, const Quaternion& to, float factor) {
    j->targetRotation = NLerp(j->targetRotation, to, factor);
  };

  ConfigurableJoint* upperRight = rig_.TableJoint(4);
  ConfigurableJoint* lowerRight = rig_.TableJoint(5);
  ConfigurableJoint* upperLeft = rig_.TableJoint(7);
  ConfigurableJoint* lowerLeft = rig_.TableJoint(8);

  // Right leg.
  if (!f_.StepR) {
    ease(upperRight, f_.StartUpperRightLegTarget, dt * 8.0f);
    ease(lowerRight, f_.StartLowerRightLegTarget, dt * 17.0f);
  } else {
    f_.Step_R_Time += dt;
    if (f_.WalkF) {
      addX(upperRight, 0.07f * G);
      addX(lowerRight, 2.0f * (-0.04f * G));
      addX(upperLeft, (-0.02f * G) * 0.5f);
    }
    if (f_.WalkB) {
      addX(lowerRight, 2.0f * (-0.06f * G));
      addX(upperLeft, (0.02f * G) * 0.5f);
    }
    if (f_.TimeStep < f_.Step_R_Time) {
      f_.StepR = false;
      f_.Step_R_Time = 0;
      if (f_.WalkF || f_.WalkB) f_.StepL = true;
    }
  }

  // Left leg, the mirror image.
  if (!f_.StepL) {
    ease(upperLeft, f_.StartUpperLeftLegTarget, dt * 8.0f);
    ease(lowerLeft, f_.StartLowerLeftLegTarget, dt * 17.0f);
  } else {
    f_.Step_L_Time += dt;
    if (f_.WalkF) {
      addX(upperLeft, 0.07f * G);
      addX(lowerLeft, 2.0f * (-0.04f * G));
      addX(upperRight, (-0.02f * G) * 0.5f);
    }
    if (f_.WalkB) {
      addX(lowerLeft, 2.0f * (-0.06f * G));
      addX(upperRight, (0.02f * G) * 0.5f);
    }
    if (f_.TimeStep < f_.Step_L_Time) {
      f_.StepL = false;
      f_.Step_L_Time = 0;
      if (f_.WalkF || f_.WalkB) f_.StepR = true;
    }
  }
}

void FighterLocomotion::HoldStill() {
  // As the movement rule does for a stick at rest, the pelvis keeps no speed
  // along the floor. The trunk, a third of the body, is held too while the
  // fighter is up: a fighter running in or shoved at the last blow carried
  // that speed in its trunk and legs, and with the pelvis alone it took two or
  // three steps and up to a metre to stop. A fighter on the floor is left to
  // get up as it would: holding its trunk while the stand-up swings it over
  // the hips throws the body up instead.
  auto stop = [](Rigidbody* body) {
    const Vector3 v = body->velocity();
    body->SetVelocity(Vector3(0, v.y, 0));
  };
  Rigidbody* pelvis = rig_.Body(RagdollCharacter::kPelvis);
  stop(pelvis);
  const float pelvisY = rig_.Object(RagdollCharacter::kPelvis)->transform().position().y;
  const float footY = std::min(rig_.Object(RagdollCharacter::kRightFoot)->transform().position().y,
                               rig_.Object(RagdollCharacter::kLeftFoot)->transform().position().y);
  // Standing, the pelvis is some 0.9 m above the feet; sitting or kneeling it is
  // well under half that.
  constexpr float kUpPelvisOverFeet = 0.5f;
  if (!f_.Fall && pelvisY - footY > kUpPelvisOverFeet) stop(rig_.Body(RagdollCharacter::kBody));
}

void FighterLocomotion::StandStill() {
  f_.StepR = false;
  f_.StepL = false;
  f_.Flag_Leg_R = false;
  f_.Flag_Leg_L = false;
  f_.Step_R_Time = 0;
  f_.Step_L_Time = 0;
  ConfigurableJoint* body = rig_.TableJoint(0);
  const Quaternion t = body->targetRotation;
  body->targetRotation = NLerp(t, WithX(t, -0.1f), Time::fixedDeltaTime() * 6.0f);
}
