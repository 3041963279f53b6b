#include "combat/Redirector.h"

#include "combat/HitController.h"
#include "fighter/RagdollCharacter.h"

void Redirector::Reflect(TypeBuilder<Redirector>& t) {
  t.Field("ragdollCharacter", &Redirector::ragdollCharacter).Field("hitController", &Redirector::hitController);
}
