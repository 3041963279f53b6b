/*
 * Turns a wanted rotation of a jointed body into the value its joint stores as targetRotation. The
 * local and world setters differ only in the joint setting they check and the space they pass
 * down. TargetRotationFor does the maths from its arguments alone, so the caller has to keep and
 * supply the start rotation.
 */
#include "fighter/ConfigurableJointExtensions.h"

#include "engine/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"

void ConfigurableJointExtensions::SetTargetRotationLocal(ConfigurableJoint* joint, const Quaternion& targetLocalRotation,
                                                         const Quaternion& startLocalRotation) {
  // A mismatch is only logged; the target is still computed and written.
  if (joint->configuredInWorldSpace) {
    Log::Error(
        "SetTargetRotationLocal should not be used with joints that are configured in world space. For world space "
        "joints, use SetTargetRotation.",
        joint->gameObject());
  }
  SetTargetRotationInternal(joint, targetLocalRotation, startLocalRotation, Space::Self);
}

void ConfigurableJointExtensions::SetTargetRotation(ConfigurableJoint* joint, const Quaternion& targetWorldRotation,
                                                    const Quaternion& startWorldRotation) {
  if (!joint->configuredInWorldSpace) {
    Log::Error(
        "SetTargetRotation must be used with joints that are configured in world space. For local space joints, use "
        "SetTargetRotationLocal.",
        joint->gameObject());
  }
  SetTargetRotationInternal(joint, targetWorldRotation, startWorldRotation, Space::World);
}

void ConfigurableJointExtensions::SetTargetRotationInternal(ConfigurableJoint* joint, const Quaternion& targetRotation,
                                                            const Quaternion& startRotation, Space space) {
  joint->targetRotation = TargetRotationFor(joint->axis, joint->secondaryAxis, targetRotation, startRotation, space);
}

Quaternion ConfigurableJointExtensions::TargetRotationFor(const Vector3& axis, const Vector3& secondaryAxis,
                                                          const Quaternion& targetRotation,
                                                          const Quaternion& startRotation, Space space) {
  const Vector3 right = axis;
  // The secondary axis may be oblique, since the cross products keep only its part perpendicular
  // to the axis, but a parallel one spans no frame.
  const Vector3 forward = Normalized(Cross(axis, secondaryAxis));
  const Vector3 up = Normalized(Cross(forward, right));
  const Quaternion worldToJointSpace = LookRotation(forward, up);
  Quaternion resultRotation = Inverse(worldToJointSpace);
  // The target enters inverted: with axis x, secondary axis y and an identity start, 30 degrees
  // about x becomes -30 degrees about x. Equal target and start give identity in both spaces.
  if (space == Space::World) {
    resultRotation = resultRotation * (startRotation * Inverse(targetRotation));
  } else {
    resultRotation = resultRotation * (Inverse(targetRotation) * startRotation);
  }
  return resultRotation * worldToJointSpace;
}
