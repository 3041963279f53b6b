/*
 * Writes drives and target rotations to a joint, and does nothing for a null joint, so callers
 * need no test of their own.
 */
#include "fighter/FighterParts.h"

#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"

namespace fighter_parts {

void SetDrives(ConfigurableJoint* joint, const physics::JointDrive& xDrive, const physics::JointDrive& yzDrive) {
  if (!joint) return;
  joint->angularXDrive = xDrive;
  joint->angularYZDrive = yzDrive;
}

void SetTarget(ConfigurableJoint* joint, const Quaternion& target) {
  if (joint) joint->targetRotation = target;
}

}  // namespace fighter_parts
