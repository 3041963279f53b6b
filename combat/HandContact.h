#pragma once
// The gripping hand: holds one pick-up weapon, welded to the hand with a fixed
// joint, and lets it go again. Sits on the fighter's right hand.
//
// Course of a grip: empty -> holding (`attached`, `hasJoint`) -> released
// (`attached` cleared, `hasJoint` set until the next frame tears the joint
// down) -> empty.
#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Prelude.h"

class FighterLink;

class HandContact : public Component {
  RB_COMPONENT(HandContact)

 public:
  Handle<FighterLink> ragdollCharacter;  // owner of the hand; found on first need
  bool Left = false;      // a left hand: the left punch blocks welding (else the right one)
  bool hasJoint = false;  // a weld exists, or waits to be torn down
  bool attached = false;  // a weapon is held
  Handle<GameObject> weapon;  // reads as none once the weapon is destroyed

  void AttachWeapon(GameObject* _weapon);
  void DetachWeapon();
  void AddFixedJointComponent();
  static FighterLink* GetRagdollCharacterFromThisChild(GameObject* child);

  void FixedUpdate() override;
  void Update() override;

  static void Reflect(TypeBuilder<HandContact>& t);

 private:
  void ReleaseDestroyedWeapon();
};
