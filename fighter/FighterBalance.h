#pragma once
// Keeping the fighter on its feet: the centre of mass, the comparison of it
// with the two feet along the facing (walking intent, falling, lying), and the
// arm push that gets a lying fighter up again. Runs every rendered frame for
// every fighter, alive or not.
class FighterRig;
class RagdollCharacter;

class FighterBalance {
 public:
  FighterBalance(RagdollCharacter& fighter, const FighterRig& rig) : f_(fighter), rig_(rig) {}

  // COM := mass-weighted mean of the origins of the twelve jointed bodies.
  void CalculateCom();
  // Sets WalkF, WalkB, Falling, Fall and LegsHeight and drives the trunk, arm
  // and pelvis joints; calls StandUp when the fighter lies down.
  void Balance();
  void StandUp();

 private:
  RagdollCharacter& f_;
  const FighterRig& rig_;
};
