#pragma once
// Names the fighter that owns an object tree: contact components climb from a
// struck collider to the nearest Redirector to reach the struck fighter.
#include "engine/GameObject.h"
#include "engine/Reflection.h"

class HitController;
class RagdollCharacter;

class Redirector : public Component {
  RB_COMPONENT(Redirector)

 public:
  RagdollCharacter* ragdollCharacter = nullptr;
  HitController* hitController = nullptr;

  static void Reflect(TypeBuilder<Redirector>& t);
};
