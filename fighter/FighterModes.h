#pragma once
// Switching the whole body between posed and limp: the drives of every joint
// (never their targets, so a fighter keeps its pose targets), the revival's
// alignment, gravity and the frozen pose.
class FighterRig;
class RagdollCharacter;

class FighterModes {
 public:
  FighterModes(RagdollCharacter& fighter, const FighterRig& rig) : f_(fighter), rig_(rig) {}

  void ActivateRagdoll();
  void DeactivateRagdoll();
  void AlignPlayer();
  void SetGravity(bool value);
  void ShowCharacterPose();

 private:
  RagdollCharacter& f_;
  const FighterRig& rig_;
};
