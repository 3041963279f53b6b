#pragma once
// Special moves: quick punch, jumping kicks, spin kick, somersault kick and
// headbutt, with the tween updates that turn the pelvis.
//
// Every move resets the drives, arms the fight and suspends the automatic
// facing for up to 3 s (`isSpecialMove`); the follow-up strikes are ordinary
// requested strikes whose throws the frame loop completes. Holding the
// `kickLeft` key when a follow-up is due cancels it.
#include "engine/Routine.h"
#include "engine/Prelude.h"

class FighterRig;
class RagdollCharacter;

class FighterSpecialMoves {
 public:
  FighterSpecialMoves(RagdollCharacter& fighter, const FighterRig& rig) : f_(fighter), rig_(rig) {}

  void QuickPunch();        // deneme1
  void JumpingKick();       // deneme2
  void DoubleLegKick();     // deneme3
  void SpinKick();          // deneme4
  void SomersaultKick();    // deneme6
  void Headbutt();          // deneme7
  void Spin(float degrees);  // changeMotionBlur: the pelvis about Y
  void Flip(float degrees);  // changeMotionBlur2: the pelvis about X

 private:
  void Begin();
  Routine QuickPunchStrike();
  Routine JumpingKickStrike();
  Routine DoubleLegKickStrike();
  Routine SpinKickStrike();
  Routine SomersaultFlip();
  Routine HeadbuttStrike();

  RagdollCharacter& f_;
  const FighterRig& rig_;
};
