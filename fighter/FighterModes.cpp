/*
 * Switches a fighter's jointed bodies between driven poses and a limp knockout by swapping joint
 * drives. LieLimp, repeated each frame, blends the joint damping over time and keeps the bodies'
 * own sleep and drag settings in resting_; DeactivateRagdoll puts them back and resets the
 * knockout clock. Rig pointers are used unchecked here, so the rig must be usable() before a call;
 * AlignPlayer tests the two rigs it reaches into itself.
 */
#include "fighter/FighterModes.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/FighterParts.h"
#include "fighter/FighterRig.h"
#include "fighter/RagdollCharacter.h"

using fighter_parts::kPhysicalOrder;
using fighter_parts::SetDrive;

void FighterModes::ActivateRagdoll() {
  f_.balanced = false;
  f_.isRagdoll = true;
  // A knocked-out opponent may leave the fighting line; the player stays on it.
  if (fighter_parts::IsOpponentTag(*f_.gameObject()))
    rig_.Body(RagdollCharacter::kPelvis)->constraints = physics::Freeze::None;
  for (int i : kPhysicalOrder) SetDrive(rig_.Joint(i), f_.DriveOff);
}

void FighterModes::LieLimp() {
  const double now = Time::timeAsDouble();
  if (downAt_ < 0) downAt_ = now;
  const float after = static_cast<float>(now - downAt_) - f_.knockedOutSettleAfter;
  // Goes from 0 to 1: with a settle delay of 2 s and a duration of 4 s, 3 s after going down gives
  // (3 - 2) / 4 = 0.25. A duration of zero or less skips the division and jumps to 1 once the
  // delay is over.
  const float settled = f_.knockedOutSettleSeconds > 0 ? std::clamp(after / f_.knockedOutSettleSeconds, 0.0f, 1.0f)
                                                       : (after >= 0 ? 1.0f : 0.0f);
  physics::JointDrive limp = f_.DriveOff;
  limp.positionDamper =
      f_.knockedOutJointDamper + (f_.knockedOutSettledJointDamper - f_.knockedOutJointDamper) * settled;
  for (int i : kPhysicalOrder) {
    SetDrive(rig_.Joint(i), limp);
    Rigidbody* rb = rig_.Body(i);
    // The pelvis keeps only position freezes it already has; rotation freezes go everywhere.
    const int keep = i == RagdollCharacter::kPelvis ? rb->constraints & physics::Freeze::Position : 0;
    if (rb->constraints != keep) rb->constraints = keep;
  }
  // Saved on the first limp frame only; a later save would record the knocked-out values as the
  // originals.
  if (resting_.empty())
    for (Rigidbody* rb : f_.gameObject()->GetComponentsInChildren<Rigidbody>())
      resting_.push_back({rb, rb->sleepThreshold, rb->restDrag, rb->restDragSpeed});
  for (const Resting& r : resting_)
    if (Rigidbody* rb = r.body.Get()) {
      rb->sleepThreshold = f_.knockedOutSleepSpeed;
      rb->restDrag = f_.knockedOutRestDrag;
      rb->restDragSpeed = f_.knockedOutRestSpeed;
    }
}

void FighterModes::DeactivateRagdoll() {
  for (const Resting& r : resting_)
    if (Rigidbody* rb = r.body.Get()) {
      rb->sleepThreshold = r.sleepThreshold;
      rb->restDrag = r.restDrag;
      rb->restDragSpeed = r.restDragSpeed;
      // A body asleep under the knocked-out threshold would otherwise not respond to the restored
      // drives.
      rb->WakeUp();
    }
  resting_.clear();
  downAt_ = -1;
  f_.balanced = true;
  f_.isRagdoll = false;
  SetDrive(rig_.Joint(RagdollCharacter::kBody), f_.BalanceOn);
  for (int i : kPhysicalOrder) {
    if (i != RagdollCharacter::kBody) SetDrive(rig_.Joint(i), f_.PoseOn);
  }
  f_.ResetPose = true;
}

void FighterModes::AlignPlayer() {
  // A revival without a current opponent (or one that is not a complete
  // fighter) has nothing to align with: the player stays where it is.
  auto* playerFighter = f_.player ? f_.player->GetComponent<RagdollCharacter>() : nullptr;
  auto* enemyFighter = f_.enemy ? f_.enemy->GetComponent<RagdollCharacter>() : nullptr;
  if (!playerFighter || !enemyFighter || !playerFighter->rig().usable() || !enemyFighter->rig().usable()) return;
  GameObject* playerBody = playerFighter->rig().Object(RagdollCharacter::kBody);
  GameObject* enemyBody = enemyFighter->rig().Object(RagdollCharacter::kBody);
  const Vector3 e = enemyBody->transform().position();
  const Vector3 p = playerBody->transform().position();
  // Only z, the walking axis, stays the player's own: enemy (0, 1, 5) and player (2, 0, 3) give
  // (0, 1, 3).
  playerBody->transform().SetPosition(Vector3(e.x, e.y, p.z));
}

void FighterModes::SetGravity(bool value) {
  for (int i : kPhysicalOrder) rig_.Body(i)->useGravity = value;
}

void FighterModes::ShowCharacterPose() {
  Log::Info("-*-*-*--*-*- Set POSE -*-*-*-*-*-**-*-", f_.gameObject());
  // Roles 10 to 12 are left out because the rig guarantees them no Rigidbody.
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14}) rig_.Body(i)->isKinematic = true;
}
