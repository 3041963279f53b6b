#pragma once
// Names the fighter that owns an object tree: contact components climb from a
// struck collider to the nearest Redirector to reach the struck fighter.
#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Prelude.h"

class HitController;
class FighterLink;

class Redirector : public Component {
  RB_COMPONENT(Redirector)

 public:
  Handle<FighterLink> ragdollCharacter;  // the owning fighter
  Handle<HitController> hitController;

  static void Reflect(TypeBuilder<Redirector>& t);
};
