#pragma once
// Switching the whole body between posed and limp: the drives of every joint
// (never their targets, so a fighter keeps its pose targets), the revival's
// alignment, gravity and the frozen pose.
#include <utility>
#include <vector>

#include "engine/Handle.h"

class FighterRig;
class RagdollCharacter;
namespace rb { class Rigidbody; }
using rb::Rigidbody;

class FighterModes {
 public:
  FighterModes(RagdollCharacter& fighter, const FighterRig& rig) : f_(fighter), rig_(rig) {}

  void ActivateRagdoll();
  void DeactivateRagdoll();
  // Every frame of a knocked-out fighter (see RagdollCharacter::KnockedOut):
  // its joints carry DriveOff with the knocked-out joint friction (growing to
  // the settled one from knockedOutSettleAfter on), and nothing holds any part of it
  // (a kick's pinned trunk or a crouch's frozen feet would hold the body up or
  // twist it where it lies). The player's pelvis stays on the fighting line.
  // Every body of it may sleep once it lies still (knockedOutSleepSpeed) and
  // has the knocked-out drag near rest; DeactivateRagdoll gives them back the
  // sleep thresholds and rest drag they had.
  void LieLimp();
  void AlignPlayer();
  void SetGravity(bool value);
  void ShowCharacterPose();

 private:
  RagdollCharacter& f_;
  const FighterRig& rig_;
  // The bodies given the knocked-out sleep threshold and rest drag, with the
  // settings they had.
  struct Resting {
    rb::Handle<Rigidbody> body;
    float sleepThreshold, restDrag, restDragSpeed;
  };
  std::vector<Resting> resting_;
  double downAt_ = -1;  // game time of its first limp frame; -1 while not knocked out
};
