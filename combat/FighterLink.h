#pragma once
// The fighter as the combat components see it: the hit controller sends its
// fighter limp when health runs out and brings it back on a revival; the
// gripping hand asks whether a punch is wound up before it welds a weapon.
// RagdollCharacter implements it, so combat needs no fighter header and the two
// folders depend one way only (fighter on combat).
#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Prelude.h"

class FighterLink : public Component {
  RB_COMPONENT(FighterLink)

 public:
  virtual void ActivateRagdoll() = 0;
  virtual void DeactivateRagdoll() = 0;
  virtual void AlignPlayer() = 0;
  // A punch of the left (else the right) hand is wound up.
  virtual bool PunchWoundUp(bool left) const = 0;

  static void Reflect(TypeBuilder<FighterLink>& t) {
    t.TypeHelp("The fighter as the combat components see it (a RagdollCharacter): a reference of this type "
               "names the object that carries the fighter.");
  }
};
