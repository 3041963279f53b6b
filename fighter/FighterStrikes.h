#pragma once
// The fighter's strikes: punches and kicks (wind-up, throw, recovery 0.3 s
// later), the strike requests of the scenes' state machines, the weapon
// search and the right hand's gripping contact.
//
// Each limb is idle, requested (flag set, `autoAttack` set, hold exactly 0) or
// wound up (flag set). A held key keeps the limb wound up; a request winds up
// for a random hold and throws by itself. One hold timer serves all four limbs.
#include "engine/Routine.h"
#include "engine/Prelude.h"

class FighterRig;
namespace rb { class GameObject; }
using rb::GameObject;
class HandContact;
class RagdollCharacter;
namespace rb { class Transform; }
using rb::Transform;

class FighterStrikes {
 public:
  FighterStrikes(RagdollCharacter& fighter, const FighterRig& rig) : f_(fighter), rig_(rig) {}

  void Punch();
  void Kick();
  void RequestRightPunch();
  void RequestLeftPunch();
  void RequestRightKick();
  void RequestLeftKick();

  GameObject* ClosestWeapon(Transform* fromThis) const;
  HandContact* RightHandContact();
  // The player's physics step: grip the closest weapon once within reach.
  void GripNearbyWeapon();
  // The fight is over: a trunk still pinned by a kick once no kick recovery is
  // on its way is let go (see the definition).
  void LetGoOfKickPin();

 private:
  Routine PunchRecovery(bool right);
  Routine KickRecovery(bool right);

  RagdollCharacter& f_;
  const FighterRig& rig_;
  int kickRecoveriesPending_ = 0;
};
