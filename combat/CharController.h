#pragma once
// Abstract fighter base kept for the scenes' vocabulary; nothing derives from it.
#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Prelude.h"

class CharController : public Component {
  RB_COMPONENT(CharController)

 public:
  bool isAttacking = false;
  virtual void Die() = 0;

  static void Reflect(TypeBuilder<CharController>& t) { t.Field("isAttacking", &CharController::isAttacking); }
};
