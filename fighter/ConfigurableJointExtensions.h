#pragma once
// Joint-target helpers: turn a wanted rotation of the jointed body into the raw
// target rotation of its configurable joint. The joint frame J is spanned by the
// joint's axis and secondary axis (in the jointed body's local space); the target
// that brings the body from `start` to `target` is J^-1 * (difference) * J.
#include "engine/Math.h"
#include "engine/Prelude.h"

namespace rb { class ConfigurableJoint; }
using rb::ConfigurableJoint;

class ConfigurableJointExtensions {
 public:
  enum class Space { World, Self };

  // For joints configured in local space: `targetLocalRotation` and
  // `startLocalRotation` are local rotations of the jointed body.
  static void SetTargetRotationLocal(ConfigurableJoint* joint, const Quaternion& targetLocalRotation,
                                     const Quaternion& startLocalRotation);
  // For joints configured in world space: world rotations.
  static void SetTargetRotation(ConfigurableJoint* joint, const Quaternion& targetWorldRotation,
                                const Quaternion& startWorldRotation);
  static void SetTargetRotationInternal(ConfigurableJoint* joint, const Quaternion& targetRotation,
                                        const Quaternion& startRotation, Space space);
  // The raw target the setters write, for a joint frame given by `axis` and
  // `secondaryAxis` (the joint's fields of the same names).
  static Quaternion TargetRotationFor(const Vector3& axis, const Vector3& secondaryAxis,
                                      const Quaternion& targetRotation, const Quaternion& startRotation, Space space);
};
