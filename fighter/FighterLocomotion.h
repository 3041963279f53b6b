#pragma once
// Moving the fighter without animation: facing through the pelvis joint's
// target, walking through the pelvis velocity (the stick for the player, a
// follow rule for opponents), the crouch, and the stepping cycle that swings
// the legs whenever the balance finds the centre of mass ahead of or behind
// both feet.
class FighterRig;
class RagdollCharacter;

class FighterLocomotion {
 public:
  FighterLocomotion(RagdollCharacter& fighter, const FighterRig& rig) : f_(fighter), rig_(rig) {}

  void Rotation();
  void Movement();
  void Crouch();
  // One physics step of the stepping cycle.
  void LegsMoving();
  // Standing still (neither WalkF nor WalkB): the stepping state starts over
  // and the trunk eases toward a slight backward lean.
  void StandStill();
  // The fight is over (a side is down, the fight actions have stopped): a
  // fighter still on its feet stops where it stands instead of carrying on
  // with the speed of the last exchange.
  void HoldStill();

 private:
  RagdollCharacter& f_;
  const FighterRig& rig_;
};
