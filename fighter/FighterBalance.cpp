/*
 * Judges a fighter's balance from where its centre-of-mass marker lies relative to its feet, and
 * sets joint drives and targets to match. Balance reads the marker object, not the COM field that
 * CalculateCom writes. Its walk flags and LegsHeight steer the leg stepping in FighterLocomotion,
 * and StandUp picks its arm push by the same flags, so they must be set before it runs.
 */
#include "fighter/FighterBalance.h"

#include "engine/Engine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/FighterParts.h"
#include "fighter/FighterRig.h"
#include "fighter/RagdollCharacter.h"

using fighter_parts::SetDrive;
using fighter_parts::SetDrives;
using fighter_parts::WithX;

void FighterBalance::CalculateCom() {
  Vector3 weighted(0, 0, 0);
  float mass = 0;
  for (int i = 0; i < FighterRig::kJointCount; ++i) {
    const float m = rig_.TableBody(i)->mass;
    weighted += m * rig_.TableObject(i)->transform().position();
    mass += m;
  }
  f_.COM = weighted / mass;
}

void FighterBalance::Balance() {
  // The easing uses the fixed step as its rate base although this runs once per
  // rendered frame.
  const float ease = Time::fixedDeltaTime() * 6.0f;
  // A knocked-out fighter still gets its flags but no drive or target: it lies limp.
  const bool drive = !f_.KnockedOut();
  ConfigurableJoint* bodyJoint = rig_.TableJoint(0);
  ConfigurableJoint* pelvisJoint = rig_.TableJoint(1);

  // Multiplying by the facing's z makes larger mean further ahead whichever way the fighter looks.
  // Facing -z (f = -1), a marker at z -2 with feet at -1.8 and -1.9 gives b = 2 against 1.8 and
  // 1.9, so WalkF is set. A marker between the feet sets neither flag.
  const float f = rig_.TableObject(1)->transform().forward().z;
  const float b = f * rig_.Object(RagdollCharacter::kComMarker)->transform().position().z;
  const float c = f * rig_.Object(RagdollCharacter::kRightFoot)->transform().position().z;
  const float a = f * rig_.Object(RagdollCharacter::kLeftFoot)->transform().position().z;

  if (b < c && b < a) {
    f_.WalkB = true;
    const Quaternion t = bodyJoint->targetRotation;
    if (drive) bodyJoint->targetRotation = NLerp(t, WithX(t, -0.1f), ease);
  } else {
    f_.WalkB = false;
  }
  if (b > c && b > a) {
    f_.WalkF = true;
    const Quaternion t = bodyJoint->targetRotation;
    if (drive) bodyJoint->targetRotation = NLerp(t, WithX(t, 0.0f), ease);
  } else {
    f_.WalkF = false;
  }

  // Falling backward needs 0.2 more than falling forward.
  const float F = f_.FallFactor;
  // With a FallFactor of 0.5, the marker must lead both feet by more than 0.5 or trail both by
  // more than 0.7.
  f_.Falling = (b > c + F && b > a + F) || (b < c - (F + 0.2f) && b < a - (F + 0.2f));

  if (f_.Falling) {
    if (drive) SetDrive(pelvisJoint, f_.Spring0);
    // LegsHeight scales the leg increments, so a falling fighter takes steps five times as large
    // to catch itself.
    f_.LegsHeight = 5;
  } else if (!drive) {
    f_.LegsHeight = 1;
  } else {
    // Upright again: this restores the pelvis drive and takes back the arm targets and drives that
    // StandUp leaves behind.
    SetDrive(pelvisJoint, f_.PelvisStiffness);
    f_.LegsHeight = 1;
    for (int i : {2, 3}) {
      ConfigurableJoint* arm = rig_.TableJoint(i);
      const Quaternion t = arm->targetRotation;
      arm->targetRotation = NLerp(t, WithX(t, 0.0f), ease);
    }
    SetDrives(rig_.TableJoint(2), f_.Spring0, f_.Spring150);
    SetDrives(rig_.TableJoint(3), f_.Spring0, f_.Spring150);
  }

  // Lying: the pelvis is not clearly below the trunk (upside down counts too).
  f_.Fall = rig_.Object(RagdollCharacter::kPelvis)->transform().position().y >=
            rig_.Object(RagdollCharacter::kBody)->transform().position().y - 0.1f;
  // Has to follow the branches above, because a lying fighter that is not Falling has just been
  // given the upright drives.
  if (f_.Fall && drive) {
    SetDrive(pelvisJoint, f_.Spring0);
    StandUp();
  }
}

void FighterBalance::StandUp() {
  ConfigurableJoint* rightArm = rig_.TableJoint(2);
  ConfigurableJoint* leftArm = rig_.TableJoint(3);
  if (f_.WalkF) {
    SetDrive(rightArm, f_.Spring320);
    SetDrive(leftArm, f_.Spring320);
    ConfigurableJoint* bodyJoint = rig_.TableJoint(0);
    const Quaternion t = bodyJoint->targetRotation;
    bodyJoint->targetRotation = NLerp(t, WithX(t, -0.1f), Time::fixedDeltaTime() * 6.0f);
    for (ConfigurableJoint* arm : {rightArm, leftArm}) {
      const Quaternion q = arm->targetRotation;
      // The x component is stepped without normalising, so it can pass 1. From 0, with nothing
      // else writing it, 25 calls bring it to 1.75, where the test stops it.
      if (q.x < 1.7f) arm->targetRotation = WithX(q, q.x + 0.07f);
    }
  }
  if (f_.WalkB) {
    SetDrive(rightArm, f_.Spring320);
    SetDrive(leftArm, f_.Spring320);
    for (ConfigurableJoint* arm : {rightArm, leftArm}) {
      const Quaternion q = arm->targetRotation;
      if (q.x > -1.7f) arm->targetRotation = WithX(q, q.x - 0.09f);
    }
  }
}
