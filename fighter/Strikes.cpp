// Strikes of the fighter: punches and kicks (wind-up, throw, recovery), the
// state-machine strike requests, the weapon search and the right hand's contact.
//
// Each limb is idle, requested (flag set, `autoAttack` set, hold exactly 0) or
// wound up (flag set). A held key keeps the limb wound up; a request winds up
// for a random hold and throws by itself. One hold timer serves all four limbs.
#include <limits>

#include "combat/Hand.h"
#include "combat/HandContact.h"
#include "combat/HitController.h"
#include "combat/WeaponItem.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/physics/PhysicsComponents.h"
#include "fighter/RagdollCharacter.h"

namespace {

// Joint targets of the strikes, used exactly as written (not normalised).
const Quaternion kArmWindUpUpper = Quat(-0.1f, 0, 0, 1);
const Quaternion kArmWindUpLower = Quat(3, 0, 0, 1);
const Quaternion kLegWindUpUpper = Quat(3, 0, 0, 1);
const Quaternion kLegWindUpLower = Quat(-3.5f, 0, 0, 1);
// Only the upper leg has a throw target of its own. At the throw the lower leg and both arm joints
// go to the identity rotation instead.
const Quaternion kLegThrowUpper = Quat(2, 0, 0, 1);

// Bounds in seconds of the random hold. It is counted down only for requested strikes; a strike
// wound up by key alone is thrown on release.
constexpr float kPunchHoldMin = 0.25f, kPunchHoldMax = 0.5f;
constexpr float kKickHoldMin = 0.3f, kKickHoldMax = 0.6f;
// Seconds from a throw to its recovery, for all four limbs. Until then the limb keeps its strike
// settings.
constexpr float kRecoverySeconds = 0.3f;

constexpr ConfigurableJointMotion kLocked = ConfigurableJointMotion::Locked;
constexpr ConfigurableJointMotion kLimited = ConfigurableJointMotion::Limited;
constexpr ConfigurableJointMotion kFree = ConfigurableJointMotion::Free;

// Joints come from the part table and may be null, so a fighter lacking a part skips that step and
// the rest of the strike goes on.
void SetTarget(ConfigurableJoint* joint, const Quaternion& target) {
  if (joint) joint->targetRotation = target;
}

// Leaves `angularYMotion` as it was. A punch takes the upper arm to Free at the throw and to
// Limited at recovery; a weapon punch starts from Locked.
void SetArmMotion(ConfigurableJoint* joint, ConfigurableJointMotion motion) {
  if (!joint) return;
  joint->angularXMotion = motion;
  joint->angularZMotion = motion;
}

void Push(Rigidbody* body, const Vector3& impulse) {
  if (body) body->AddForce(impulse, ForceMode::Impulse);
}

// The origin returned for a null body does no harm: callers pass the same body to `Push`, which
// then applies nothing.
Vector3 PositionOf(const Rigidbody* body) { return body ? body->transform().position() : Vector3(0, 0, 0); }

// Does not add a missing Hand, so `Arm` has no effect on a limb without one.
Hand* HandOf(const Rigidbody* body) { return body ? body->gameObject()->GetComponent<Hand>() : nullptr; }

void Arm(const Rigidbody* body, bool armed) {
  if (Hand* h = HandOf(body)) h->attacked = armed;
}

WeaponItem* WeaponOf(GameObject* weapon) { return weapon ? weapon->GetComponent<WeaponItem>() : nullptr; }

bool Held(const std::string& key) { return Input::GetKey(key); }

// Direction of a strike without a target: the forward of the trunk's parent
// (the trunk itself, or the fighter object, when the table lacks a parent).
Vector3 StrikeForward(const RagdollCharacter& f) {
  GameObject* body = f.Part(RagdollCharacter::kBody);
  if (body && body->parent()) return body->parent()->transform().forward();
  return body ? body->transform().forward() : f.transform().forward();
}

// References in `weapons` outlive destroyed objects; only objects still in the
// scene (and not being destroyed) count.
bool IsLive(const GameObject* o) {
  if (!o) return false;
  // `o` may point to a destroyed object, so it is only compared with the scene's pointers and is
  // dereferenced after a match.
  const std::vector<GameObject*>& all = Engine::Get().scene().objects();
  for (const GameObject* x : all)
    if (x == o) return !o->pendingDestroy();
  return false;
}

}  // namespace

// --- Strike requests from the scenes' state machines (and special moves).

void RagdollCharacter::PlayerPunchingRightFSM() {
  punchingRight = true;
  punchingLeft = false;
  // Must be exactly 0, since `PlayerPunch` takes that as the sign to wind up. A leftover 0.2 would
  // skip the wind-up and just run down before the throw.
  autoAttackTimer = 0;
  autoAttack = true;
  SetDrive(PartJoint(kUpperRightArm), PoseOn);
  SetDrive(PartJoint(kLowerRightArm), PoseOn);
  SetTarget(PartJoint(kUpperRightArm), StartUpperRightArmTarget);
  SetTarget(PartJoint(kLowerRightArm), StartLowerRightArmTarget);
}

void RagdollCharacter::PlayerPunchingLefttFSM() {
  // A hand holding a weapon (welded or not) always strikes with it.
  HandContact* contact = getHandContactComponent();
  if (contact && contact->weapon) {
    PlayerPunchingRightFSM();
    return;
  }
  punchingRight = false;
  punchingLeft = true;
  autoAttackTimer = 0;
  autoAttack = true;
  SetDrive(PartJoint(kUpperLeftArm), PoseOn);
  SetDrive(PartJoint(kLowerLeftArm), PoseOn);
  SetTarget(PartJoint(kUpperLeftArm), StartUpperLeftArmTarget);
  SetTarget(PartJoint(kLowerLeftArm), StartLowerLeftArmTarget);
}

// Only flags are set here. `PlayerKick` sets the drives and leg targets itself when it sees the
// request.
void RagdollCharacter::PlayerKickingRighttFSM() {
  kickingRight = true;
  kickingLeft = false;
  autoAttackTimer = 0;
  autoAttack = true;
}

void RagdollCharacter::PlayerKickingLefttFSM() {
  kickingRight = false;
  kickingLeft = true;
  autoAttackTimer = 0;
  autoAttack = true;
}

// --- Punches.

void RagdollCharacter::PlayerPunch() {
  // Looked up on every call, so picking up or losing a weapon takes effect at once. The result is
  // null when there is no right hand.
  HandContact* contact = getHandContactComponent();
  forceWithWeapon = contact && contact->weapon && contact->attached;
  const bool weaponPunch = forceWithWeapon && targetWeapon;
  const Vector3 F = StrikeForward(*this);
  const float P = punchForce;

  // Right punch.
  if ((!punchingRight && Held(punchRight)) || (punchingRight && autoAttack && autoAttackTimer == 0)) {
    // Reached by a fresh key press on an idle arm or by a request whose hold is still 0. Setting
    // the flag keeps a held key from winding up again on the next call.
    punchingRight = true;
    SetTarget(PartJoint(kUpperRightArm), kArmWindUpUpper);
    SetTarget(PartJoint(kLowerRightArm), kArmWindUpLower);
    // Holding a weapon, the upper arm may not turn while wound up.
    if (weaponPunch) SetArmMotion(PartJoint(kUpperRightArm), kLocked);
    autoAttackTimer = Random::Float(kPunchHoldMin, kPunchHoldMax);
  }
  if (punchingRight && !Held(punchRight)) {
    // The call that winds up also takes off the first frame. A hold of 0.25 s at 0.02 s per frame
    // is about -0.01 after 13 calls, and the 14th throws.
    if (autoAttack && autoAttackTimer > 0) {
      autoAttackTimer -= Time::deltaTime();
      return;  // the left punch waits for this hold
    }
    // `autoAttack` is cleared together with the timer. Left set with a hold of 0, it would look
    // like a new request to any other limb that is wound up.
    autoAttack = false;
    autoAttackTimer = 0;
    punchingRight = false;
    SetTarget(PartJoint(kUpperRightArm), IdentityQuat());
    SetTarget(PartJoint(kLowerRightArm), IdentityQuat());
    // Lifts the angular limits for the swing, and with them the lock a weapon punch set during the
    // wind-up. `RightPunchRecovery` brings the limits back.
    SetArmMotion(PartJoint(kUpperRightArm), kFree);
    if (!punchAndKickTarget) {
      Rigidbody* body = weaponPunch ? targetWeapon->GetComponent<Rigidbody>() : RightHand;
      Push(body, F * P);
    } else if (weaponPunch) {
      WeaponItem* item = WeaponOf(targetWeapon);
      // Marks the weapon rather than the hand as striking, even if it has no force point.
      // `RightPunchRecovery` clears the mark.
      if (item) item->attacked = true;
      Transform* forcePoint = item ? item->forcePoint : nullptr;
      if (forcePoint) {
        const Vector3 T = punchAndKickTarget->position();
        const float fz = transform().forward().z;
        Push(forcePoint->gameObject()->GetComponent<Rigidbody>(),
             Normalized(T - forcePoint->position()) * P * 3.5f * fz);
      }
    } else {
      const Vector3 T = punchAndKickTarget->position();
      // Only the direction to the target counts, not the distance: with `punchForce` 10 the
      // impulse is 25, against 10 for a punch without a target.
      Push(RightHand, Normalized(T - PositionOf(RightHand)) * P * 2.5f);
      Arm(RightHand, true);
    }
    if (hitController) hitController->Attack();
    StartCoroutine(RightPunchRecovery());
  }

  // Left punch (never with a weapon).
  if ((!punchingLeft && Held(punchLeft)) || (punchingLeft && autoAttack && autoAttackTimer == 0)) {
    punchingLeft = true;
    SetTarget(PartJoint(kUpperLeftArm), kArmWindUpUpper);
    SetTarget(PartJoint(kLowerLeftArm), kArmWindUpLower);
    autoAttackTimer = Random::Float(kPunchHoldMin, kPunchHoldMax);
  }
  // Not reached while a requested right punch is still in its hold, because that branch returns.
  // After a right throw the same call goes on to here.
  if (punchingLeft && !Held(punchLeft)) {
    if (autoAttack && autoAttackTimer > 0) {
      autoAttackTimer -= Time::deltaTime();
      return;
    }
    autoAttack = false;
    autoAttackTimer = 0;
    punchingLeft = false;
    SetTarget(PartJoint(kUpperLeftArm), IdentityQuat());
    SetTarget(PartJoint(kLowerLeftArm), IdentityQuat());
    SetArmMotion(PartJoint(kUpperLeftArm), kFree);
    if (punchAndKickTarget) {
      Push(LeftHand, Normalized(punchAndKickTarget->position() - PositionOf(LeftHand)) * P * 2.5f);
    } else {
      Push(LeftHand, F * P);
    }
    if (hitController) hitController->Attack();
    Arm(LeftHand, true);
    StartCoroutine(LeftPunchRecovery());
  }
}

Routine RagdollCharacter::RightPunchRecovery() {
  co_await WaitForSeconds(kRecoverySeconds);
  // A key held again by now means a new wind-up is under way. Its settings are left alone, and the
  // recovery after its throw does the clean-up.
  if (Held(punchRight)) co_return;
  Arm(RightHand, false);
  // `targetWeapon` is read after the wait, so the mark is cleared on the weapon set now, if there
  // is one.
  if (WeaponItem* item = WeaponOf(targetWeapon)) item->attacked = false;
  SetArmMotion(PartJoint(kUpperRightArm), kLimited);
}

Routine RagdollCharacter::LeftPunchRecovery() {
  co_await WaitForSeconds(kRecoverySeconds);
  if (Held(punchLeft)) co_return;
  Arm(LeftHand, false);
  SetArmMotion(PartJoint(kUpperLeftArm), kLimited);
}

// --- Kicks.

void RagdollCharacter::PlayerKick() {
  const Vector3 F = StrikeForward(*this);
  const float P = punchForce;

  // `kicking` is a reference, so writing to it changes the fighter's own flag. That lets one loop
  // body serve both legs.
  struct Side {
    bool& kicking;
    const std::string& key;
    int upperKick, lowerKick;    // the kicking leg
    int upperStand, lowerStand;  // the standing leg, stiffened during the wind-up
    Rigidbody* leg;
    bool right;
  };
  Side sides[2] = {
      {kickingRight, kickRight, kUpperRightLeg, kLowerRightLeg, kUpperLeftLeg, kLowerLeftLeg, RightLeg, true},
      {kickingLeft, kickLeft, kUpperLeftLeg, kLowerLeftLeg, kUpperRightLeg, kLowerRightLeg, LeftLeg, false},
  };
  // The right leg comes first. After its throw the loop goes on to the left leg, which may wind up
  // or throw in the same call.
  for (Side& s : sides) {
    if ((!s.kicking && Held(s.key)) || (s.kicking && autoAttack && autoAttackTimer == 0)) {
      // Stays true from the wind-up until the throw clears it.
      canKick = true;
      s.kicking = true;
      SetDrive(PartJoint(s.upperStand), LegStiffness);
      SetDrive(PartJoint(s.lowerStand), LegStiffness);
      SetDrive(PartJoint(kBody), CoreStiffness);
      SetTarget(PartJoint(s.upperKick), kLegWindUpUpper);
      SetTarget(PartJoint(s.lowerKick), kLegWindUpLower);
      autoAttackTimer = Random::Float(kKickHoldMin, kKickHoldMax);
    }
    if (s.kicking && !Held(s.key)) {
      if (autoAttack && autoAttackTimer > 0) {
        autoAttackTimer -= Time::deltaTime();
        return;  // the other kick waits for this hold
      }
      autoAttack = false;
      autoAttackTimer = 0;
      s.kicking = false;
      canKick = false;
      // The upper leg moves to its throw target while the lower leg returns to identity, undoing
      // the bend of the wind-up.
      SetTarget(PartJoint(s.upperKick), kLegThrowUpper);
      SetTarget(PartJoint(s.lowerKick), IdentityQuat());
      // The trunk is pinned in place while the leg swings.
      if (Rigidbody* body = PartBody(kBody)) body->constraints = physics::Freeze::Position;
      DeactivateRagdoll();
      if (punchAndKickTarget) {
        // With `punchForce` 10 the leg gets an impulse of 55 towards the target, more than twice
        // the 25 of a bare-handed punch.
        Push(s.leg, Normalized(punchAndKickTarget->position() - PositionOf(s.leg)) * P * 5.5f);
      } else {
        Push(s.leg, F * P);
        Push(PartBody(kBody), F * P);
      }
      if (hitController) hitController->Attack();
      Arm(s.leg, true);
      StartCoroutine(s.right ? RightKickRecovery() : LeftKickRecovery());
    }
  }
}

Routine RagdollCharacter::RightKickRecovery() {
  co_await WaitForSeconds(kRecoverySeconds);
  // With the key held the leg is wound up again, so its targets, its armed state and the trunk's
  // constraints are left for a later recovery.
  if (Held(kickRight)) co_return;
  Arm(RightLeg, false);
  // Replaces the whole constraint set, so any other freeze on the trunk is dropped as well.
  if (Rigidbody* body = PartBody(kBody)) body->constraints = physics::Freeze::None;
  // The leg goes back to its starting targets, not to identity, which ends the throw pose.
  SetTarget(PartJoint(kUpperRightLeg), StartUpperRightLegTarget);
  SetTarget(PartJoint(kLowerRightLeg), StartLowerRightLegTarget);
}

Routine RagdollCharacter::LeftKickRecovery() {
  co_await WaitForSeconds(kRecoverySeconds);
  if (Held(kickLeft)) co_return;
  Arm(LeftLeg, false);
  if (Rigidbody* body = PartBody(kBody)) body->constraints = physics::Freeze::None;
  SetTarget(PartJoint(kUpperLeftLeg), StartUpperLeftLegTarget);
  SetTarget(PartJoint(kLowerLeftLeg), StartLowerLeftLegTarget);
}

// --- Weapons.

GameObject* RagdollCharacter::GetClosestWeapon(Transform* fromThis) {
  // Returns null without a reference point, and also when no listed weapon is live.
  if (!fromThis) return nullptr;
  const Vector3 p = fromThis->position();
  GameObject* best = nullptr;
  float d = std::numeric_limits<float>::infinity();
  for (GameObject* w : weapons) {
    if (!IsLive(w)) continue;
    // Squared distances give the same order without a square root: weapons 3 and 4 away compare as
    // 9 and 16. On a tie the earlier one in `weapons` stays.
    const float e = glm::length2(w->transform().position() - p);
    if (e < d) {
      best = w;
      d = e;
    }
  }
  return best;
}

HandContact* RagdollCharacter::getHandContactComponent() {
  // With a right hand present, the contact is created on first use and found again later. Callers
  // must still handle null for a fighter without that hand.
  if (!RightHand) return nullptr;
  GameObject* hand = RightHand->gameObject();
  if (auto* c = hand->GetComponent<HandContact>()) return c;
  return hand->AddComponent<HandContact>();
}
