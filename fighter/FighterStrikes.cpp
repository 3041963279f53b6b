/*
 * Turns held keys and strike requests into punches and kicks that pass through wind-up, hold,
 * throw and recovery. Punch and Kick have to be called repeatedly, since each call moves a strike
 * on by one step. The punching and kicking flags say which limb is wound up, autoAttack marks a
 * requested strike, and autoAttackTimer is 0 for a new request and positive during its hold. All
 * strikes share those last two. After a throw, a coroutine waits 0.3 s and then disarms the limb,
 * and GripNearbyWeapon puts a close weapon into the player's right hand.
 */
#include "fighter/FighterStrikes.h"

#include <limits>

#include "combat/Hand.h"
#include "combat/HandContact.h"
#include "combat/HitController.h"
#include "combat/WeaponItem.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/FighterParts.h"
#include "fighter/FighterRig.h"
#include "fighter/RagdollCharacter.h"

using fighter_parts::SetDrive;
using fighter_parts::SetTarget;

namespace {

// Joint targets of the strikes, used exactly as written (not normalised).
const Quaternion kArmWindUpUpper = Quat(-0.1f, 0, 0, 1);
const Quaternion kArmWindUpLower = Quat(3, 0, 0, 1);
const Quaternion kLegWindUpUpper = Quat(3, 0, 0, 1);
const Quaternion kLegWindUpLower = Quat(-3.5f, 0, 0, 1);
const Quaternion kLegThrowUpper = Quat(2, 0, 0, 1);

// Bounds in seconds for the random hold of a requested strike. While autoAttack is false the timer
// is ignored, and a strike wound up by key is thrown when the key is released.
constexpr float kPunchHoldMin = 0.25f, kPunchHoldMax = 0.5f;
constexpr float kKickHoldMin = 0.3f, kKickHoldMax = 0.6f;
constexpr float kRecoverySeconds = 0.3f;

constexpr ConfigurableJointMotion kLocked = ConfigurableJointMotion::Locked;
constexpr ConfigurableJointMotion kLimited = ConfigurableJointMotion::Limited;
constexpr ConfigurableJointMotion kFree = ConfigurableJointMotion::Free;

// Weapon grip: within this distance of the player's centre of mass the weapon
// is gripped; beyond the outer one the grip flag keeps its value.
constexpr float kGripDistance = 2.0f;
constexpr float kGripSearchDistance = 50.0f;

// The Y axis is left as it is; only X and Z change between locked, free and limited during a
// punch.
void SetArmMotion(ConfigurableJoint* joint, ConfigurableJointMotion motion) {
  joint->angularXMotion = motion;
  joint->angularZMotion = motion;
}

void Push(Rigidbody* body, const Vector3& impulse) {
  if (body) body->AddForce(impulse, ForceMode::Impulse);
}

// A null body gives the origin. The direction worked out from it goes nowhere, because Push
// ignores a null body as well.
Vector3 PositionOf(const Rigidbody* body) { return body ? body->transform().position() : Vector3(0, 0, 0); }

// Sets the flag only on a limb that already carries a Hand; a null limb or one without a Hand is
// passed over.
void Arm(const Rigidbody* body, bool armed) {
  if (Hand* h = body ? body->gameObject()->GetComponent<Hand>() : nullptr) h->attacked = armed;
}

WeaponItem* WeaponOf(GameObject* weapon) { return weapon ? weapon->GetComponent<WeaponItem>() : nullptr; }

bool Held(const std::string& key) { return Input::GetKey(key); }

// Direction of a strike without a target: the forward of the trunk's parent
// (the trunk itself when it has none).
Vector3 StrikeForward(const FighterRig& rig) {
  GameObject* body = rig.Object(RagdollCharacter::kBody);
  if (body->parent()) return body->parent()->transform().forward();
  return body->transform().forward();
}

}  // namespace

// --- Strike requests from the scenes' state machines (and special moves).

void FighterStrikes::RequestRightPunch() {
  // The next Punch call sees autoAttack with a timer of 0 and winds the arm up. Setting the timer
  // to 0 also discards a hold in progress, and clearing the other flag drops a left punch that was
  // waiting. The arm gets its normal drives and start targets back first, so that an arm left limp
  // can follow the wind-up.
  f_.punchingRight = true;
  f_.punchingLeft = false;
  f_.autoAttackTimer = 0;
  f_.autoAttack = true;
  SetDrive(rig_.Joint(RagdollCharacter::kUpperRightArm), f_.PoseOn);
  SetDrive(rig_.Joint(RagdollCharacter::kLowerRightArm), f_.PoseOn);
  SetTarget(rig_.Joint(RagdollCharacter::kUpperRightArm), f_.StartUpperRightArmTarget);
  SetTarget(rig_.Joint(RagdollCharacter::kLowerRightArm), f_.StartLowerRightArmTarget);
}

void FighterStrikes::RequestLeftPunch() {
  // A hand holding a weapon (welded or not) always strikes with it.
  HandContact* contact = RightHandContact();
  if (contact && contact->weapon) {
    RequestRightPunch();
    return;
  }
  f_.punchingRight = false;
  f_.punchingLeft = true;
  f_.autoAttackTimer = 0;
  f_.autoAttack = true;
  SetDrive(rig_.Joint(RagdollCharacter::kUpperLeftArm), f_.PoseOn);
  SetDrive(rig_.Joint(RagdollCharacter::kLowerLeftArm), f_.PoseOn);
  SetTarget(rig_.Joint(RagdollCharacter::kUpperLeftArm), f_.StartUpperLeftArmTarget);
  SetTarget(rig_.Joint(RagdollCharacter::kLowerLeftArm), f_.StartLowerLeftArmTarget);
}

// Unlike the punch requests, this touches no drive or target; Kick sets those itself when it winds
// the leg up.
void FighterStrikes::RequestRightKick() {
  f_.kickingRight = true;
  f_.kickingLeft = false;
  f_.autoAttackTimer = 0;
  f_.autoAttack = true;
}

void FighterStrikes::RequestLeftKick() {
  f_.kickingRight = false;
  f_.kickingLeft = true;
  f_.autoAttackTimer = 0;
  f_.autoAttack = true;
}

// --- Punches.

void FighterStrikes::Punch() {
  HandContact* contact = RightHandContact();
  f_.forceWithWeapon = contact && contact->weapon && contact->attached;
  // True only with a weapon attached and a targetWeapon present, so the branches below may
  // dereference targetWeapon without another test.
  const bool weaponPunch = f_.forceWithWeapon && f_.targetWeapon;
  const Vector3 F = StrikeForward(rig_);
  const float P = f_.punchForce;
  ConfigurableJoint* upperRight = rig_.Joint(RagdollCharacter::kUpperRightArm);
  ConfigurableJoint* lowerRight = rig_.Joint(RagdollCharacter::kLowerRightArm);
  ConfigurableJoint* upperLeft = rig_.Joint(RagdollCharacter::kUpperLeftArm);
  ConfigurableJoint* lowerLeft = rig_.Joint(RagdollCharacter::kLowerLeftArm);

  // Right punch.
  if ((!f_.punchingRight && Held(f_.punchRight)) || (f_.punchingRight && f_.autoAttack && f_.autoAttackTimer == 0)) {
    f_.punchingRight = true;
    SetTarget(upperRight, kArmWindUpUpper);
    SetTarget(lowerRight, kArmWindUpLower);
    // Holding a weapon, the upper arm may not turn while wound up.
    if (weaponPunch) SetArmMotion(upperRight, kLocked);
    // A hold of at least 0.25 s moves the timer off 0, the value that marks a new request, so the
    // next call continues the hold instead of winding up again.
    f_.autoAttackTimer = Random::Float(kPunchHoldMin, kPunchHoldMax);
  }
  if (f_.punchingRight && !Held(f_.punchRight)) {
    if (f_.autoAttack && f_.autoAttackTimer > 0) {
      // The call that winds up already takes its first frame off. A hold of 0.31 s at 0.02 s per
      // frame stands at -0.01 after 16 calls, and the 17th throws.
      f_.autoAttackTimer -= Time::deltaTime();
      return;  // the left punch waits for this hold
    }
    // The request is cleared along with the flag, so the following frame does not throw the same
    // punch again.
    f_.autoAttack = false;
    f_.autoAttackTimer = 0;
    f_.punchingRight = false;
    SetTarget(upperRight, IdentityQuat());
    SetTarget(lowerRight, IdentityQuat());
    // Frees the upper arm for the swing, which also undoes the lock of a weapon wind-up.
    // PunchRecovery puts the limits back.
    SetArmMotion(upperRight, kFree);
    if (!f_.punchAndKickTarget) {
      Rigidbody* body = weaponPunch ? f_.targetWeapon->GetComponent<Rigidbody>() : f_.RightHand.Get();
      Push(body, F * P);
    } else if (weaponPunch) {
      WeaponItem* item = WeaponOf(f_.targetWeapon);
      // Here the weapon is armed, not the hand. Without a forcePoint it is still armed but gets no
      // push.
      if (item) item->attacked = true;
      Transform* forcePoint = item ? item->forcePoint : nullptr;
      if (forcePoint) {
        // Scaled by the z of the fighter object's forward alone: facing -Z the
        // weapon is pushed away from the target.
        const Vector3 T = f_.punchAndKickTarget->position();
        const float fz = f_.transform().forward().z;
        Push(forcePoint->gameObject()->GetComponent<Rigidbody>(),
             Normalized(T - forcePoint->position()) * P * 3.5f * fz);
      }
    } else {
      const Vector3 T = f_.punchAndKickTarget->position();
      // A punch at a target is 2.5 times as strong as one without: with P at 10 it pushes with 25
      // instead of 10.
      Push(f_.RightHand, Normalized(T - PositionOf(f_.RightHand)) * P * 2.5f);
      Arm(f_.RightHand, true);
    }
    if (f_.hitController) f_.hitController->Attack();
    f_.StartCoroutine(PunchRecovery(true));
  }

  // Left punch (never with a weapon).
  if ((!f_.punchingLeft && Held(f_.punchLeft)) || (f_.punchingLeft && f_.autoAttack && f_.autoAttackTimer == 0)) {
    // Goes through the same stages as the right punch. A right punch held by its key does not
    // return early above, so both arms can be wound up at once.
    f_.punchingLeft = true;
    SetTarget(upperLeft, kArmWindUpUpper);
    SetTarget(lowerLeft, kArmWindUpLower);
    f_.autoAttackTimer = Random::Float(kPunchHoldMin, kPunchHoldMax);
  }
  if (f_.punchingLeft && !Held(f_.punchLeft)) {
    if (f_.autoAttack && f_.autoAttackTimer > 0) {
      f_.autoAttackTimer -= Time::deltaTime();
      return;
    }
    f_.autoAttack = false;
    f_.autoAttackTimer = 0;
    f_.punchingLeft = false;
    SetTarget(upperLeft, IdentityQuat());
    SetTarget(lowerLeft, IdentityQuat());
    SetArmMotion(upperLeft, kFree);
    if (f_.punchAndKickTarget) {
      Push(f_.LeftHand, Normalized(f_.punchAndKickTarget->position() - PositionOf(f_.LeftHand)) * P * 2.5f);
    } else {
      Push(f_.LeftHand, F * P);
    }
    if (f_.hitController) f_.hitController->Attack();
    Arm(f_.LeftHand, true);
    f_.StartCoroutine(PunchRecovery(false));
  }
}

Routine FighterStrikes::PunchRecovery(bool right) {
  co_await WaitForSeconds(kRecoverySeconds);
  // The key is down again, so another punch may be wound up. Its own recovery will disarm the hand
  // and limit the arm; doing so now would cut into that punch.
  if (Held(right ? f_.punchRight : f_.punchLeft)) co_return;
  if (right) {
    Arm(f_.RightHand, false);
    if (WeaponItem* item = WeaponOf(f_.targetWeapon)) item->attacked = false;
    SetArmMotion(rig_.Joint(RagdollCharacter::kUpperRightArm), kLimited);
  } else {
    Arm(f_.LeftHand, false);
    SetArmMotion(rig_.Joint(RagdollCharacter::kUpperLeftArm), kLimited);
  }
}

// --- Kicks.

void FighterStrikes::Kick() {
  const Vector3 F = StrikeForward(rig_);
  const float P = f_.punchForce;

  struct Side {
    // A reference to the fighter's own flag, so writing s.kicking changes kickingRight or
    // kickingLeft itself.
    bool& kicking;
    const std::string& key;
    int upperKick, lowerKick;    // the kicking leg
    int upperStand, lowerStand;  // the standing leg, stiffened during the wind-up
    Rigidbody* leg;
    bool right;
  };
  using R = RagdollCharacter;
  Side sides[2] = {
      {f_.kickingRight, f_.kickRight, R::kUpperRightLeg, R::kLowerRightLeg, R::kUpperLeftLeg, R::kLowerLeftLeg,
       f_.RightLeg, true},
      {f_.kickingLeft, f_.kickLeft, R::kUpperLeftLeg, R::kLowerLeftLeg, R::kUpperRightLeg, R::kLowerRightLeg,
       f_.LeftLeg, false},
  };
  for (Side& s : sides) {
    if ((!s.kicking && Held(s.key)) || (s.kicking && f_.autoAttack && f_.autoAttackTimer == 0)) {
      f_.canKick = true;
      s.kicking = true;
      // The fighter stands on one leg while the other is drawn up, so that leg and the trunk get
      // stiffer drives. They stay until DeactivateRagdoll sets normal drives at the throw.
      SetDrive(rig_.Joint(s.upperStand), f_.LegStiffness);
      SetDrive(rig_.Joint(s.lowerStand), f_.LegStiffness);
      SetDrive(rig_.Joint(R::kBody), f_.CoreStiffness);
      SetTarget(rig_.Joint(s.upperKick), kLegWindUpUpper);
      SetTarget(rig_.Joint(s.lowerKick), kLegWindUpLower);
      f_.autoAttackTimer = Random::Float(kKickHoldMin, kKickHoldMax);
    }
    if (s.kicking && !Held(s.key)) {
      if (f_.autoAttack && f_.autoAttackTimer > 0) {
        f_.autoAttackTimer -= Time::deltaTime();
        return;  // the other kick waits for this hold
      }
      f_.autoAttack = false;
      f_.autoAttackTimer = 0;
      s.kicking = false;
      f_.canKick = false;
      // The upper leg stays raised while the lower leg leaves its folded target, which extends the
      // leg into the kick. KickRecovery returns both to their start targets.
      SetTarget(rig_.Joint(s.upperKick), kLegThrowUpper);
      SetTarget(rig_.Joint(s.lowerKick), IdentityQuat());
      // The trunk is pinned in place while the leg swings.
      rig_.Body(R::kBody)->constraints = physics::Freeze::Position;
      // Replaces the stiff wind-up drives of the standing leg and trunk with the normal ones.
      f_.DeactivateRagdoll();
      if (f_.punchAndKickTarget) {
        // With a target the whole push goes into the leg, at 5.5 times P: 55 for a P of 10.
        Push(s.leg, Normalized(f_.punchAndKickTarget->position() - PositionOf(s.leg)) * P * 5.5f);
      } else {
        Push(s.leg, F * P);
        Push(rig_.Body(R::kBody), F * P);
      }
      if (f_.hitController) f_.hitController->Attack();
      Arm(s.leg, true);
      f_.StartCoroutine(KickRecovery(s.right));
    }
  }
}

Routine FighterStrikes::KickRecovery(bool right) {
  // Counts the recoveries still waiting, as a second kick can be thrown before the first has
  // recovered. The count drops right after the wait, ahead of the key test, so the early return
  // cannot leave it too high and keep LetGoOfKickPin from acting.
  ++kickRecoveriesPending_;
  co_await WaitForSeconds(kRecoverySeconds);
  --kickRecoveriesPending_;
  if (Held(right ? f_.kickRight : f_.kickLeft)) co_return;
  Arm(right ? f_.RightLeg : f_.LeftLeg, false);
  rig_.Body(RagdollCharacter::kBody)->constraints = physics::Freeze::None;
  if (right) {
    SetTarget(rig_.Joint(RagdollCharacter::kUpperRightLeg), f_.StartUpperRightLegTarget);
    SetTarget(rig_.Joint(RagdollCharacter::kLowerRightLeg), f_.StartLowerRightLegTarget);
  } else {
    SetTarget(rig_.Joint(RagdollCharacter::kUpperLeftLeg), f_.StartUpperLeftLegTarget);
    SetTarget(rig_.Joint(RagdollCharacter::kLowerLeftLeg), f_.StartLowerLeftLegTarget);
  }
}

// A recovery that finds the kick key held again leaves the trunk pinned for a
// later kick's recovery to free. Once the fight is over no kick is thrown, so
// nothing would: the winner hung from its trunk for good. A kick thrown at the
// last blow keeps its pin until its own recovery, as in the fight.
void FighterStrikes::LetGoOfKickPin() {
  if (kickRecoveriesPending_ > 0) return;
  Rigidbody* trunk = rig_.Body(RagdollCharacter::kBody);
  // Only a constraint equal to the full position freeze is taken for the kick's pin; any other
  // combination is left alone.
  if (trunk->constraints == physics::Freeze::Position) trunk->constraints = physics::Freeze::None;
}

// --- Weapons.

GameObject* FighterStrikes::ClosestWeapon(Transform* fromThis) const {
  if (!fromThis) return nullptr;
  const Vector3 p = fromThis->position();
  GameObject* best = nullptr;
  // Starting from infinity lets the first usable weapon win; if there is none, the result stays
  // null.
  float d = std::numeric_limits<float>::infinity();
  for (GameObject* w : f_.weapons) {
    // Destroyed weapons read as none; one being destroyed this frame is gone too.
    if (!w || w->pendingDestroy()) continue;
    // Squared distances sort the same way as real ones, 9 before 16 for 3 and 4, and need no
    // square root. On a tie the earlier entry in the list stays.
    const float e = glm::length2(w->transform().position() - p);
    if (e < d) {
      best = w;
      d = e;
    }
  }
  return best;
}

HandContact* FighterStrikes::RightHandContact() {
  if (!f_.RightHand) return nullptr;
  GameObject* hand = f_.RightHand->gameObject();
  // The contact is added on first use, so asking for it can change the hand object. A hand that
  // was never assigned gives null, which callers have to test for.
  if (auto* c = hand->GetComponent<HandContact>()) return c;
  return hand->AddComponent<HandContact>();
}

void FighterStrikes::GripNearbyWeapon() {
  if (!f_.gameObject()->CompareTag("Player") || f_.weapons.empty()) return;
  // The search starts from the centre-of-mass marker, while the distance that decides the grip is
  // measured below from the player fighter's COM.
  f_.targetWeapon = ClosestWeapon(&rig_.Object(RagdollCharacter::kComMarker)->transform());
  if (!f_.targetWeapon) return;
  HandContact* contact = RightHandContact();
  if (!contact || contact->attached) return;
  auto* playerFighter = f_.player ? f_.player->GetComponent<RagdollCharacter>() : nullptr;
  const Vector3 playerCom = playerFighter ? playerFighter->COM : f_.COM;
  const float d = Distance(playerCom, f_.targetWeapon->transform().position());
  // At 1.5 the weapon is gripped, from 2 up to 50 the flag is cleared, and at 50 or more this
  // return leaves it as it was.
  if (d >= kGripSearchDistance) return;
  if (d < kGripDistance) {
    f_.autoHandContact = true;
    Log::Info("-*-*-*-*-*-*-*-* AL! *-*-*-*-*-*-*-*-*-*-", f_.gameObject());
    if (f_.autoHandContact) {
      HandContact* hand = RightHandContact();
      if (hand && f_.targetWeapon && !f_.targetWeapon->pendingDestroy() && !hand->attached) {
        auto* item = WeaponOf(f_.targetWeapon);
        // A weapon marked as throwed is not picked up; an object without a WeaponItem has no such
        // mark and is attached.
        if (!(item && item->throwed)) hand->AttachWeapon(f_.targetWeapon);
      }
    }
  } else {
    f_.autoHandContact = false;
  }
}
