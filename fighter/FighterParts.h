#pragma once
// Small pieces shared by the fighter's jobs: the order in which whole-body
// operations walk the physical parts, drive and target helpers, the role test.
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/Prelude.h"

namespace rb { class ConfigurableJoint; }
using rb::ConfigurableJoint;

namespace fighter_parts {

// Body, Pelvis, the right arm, the left arm, the right leg, the left leg.
inline constexpr int kPhysicalOrder[12] = {0, 1, 2, 13, 3, 14, 4, 5, 6, 7, 8, 9};

// "Enemy" and "Boss" are opponents; they walk toward the player and never crouch.
inline bool IsOpponentTag(const GameObject& o) { return o.CompareTag("Enemy") || o.CompareTag("Boss"); }

// Raw components of `t` with x replaced; targets are never normalised here.
inline Quaternion WithX(const Quaternion& t, float x) { return Quat(x, t.y, t.z, t.w); }

// Gives a joint `xDrive` as its angular X drive and `yzDrive` as its angular YZ drive.
void SetDrives(ConfigurableJoint* joint, const physics::JointDrive& xDrive, const physics::JointDrive& yzDrive);
inline void SetDrive(ConfigurableJoint* joint, const physics::JointDrive& drive) { SetDrives(joint, drive, drive); }

void SetTarget(ConfigurableJoint* joint, const Quaternion& target);

}  // namespace fighter_parts
