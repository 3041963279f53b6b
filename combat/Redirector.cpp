/*
 * Publishes both handles to reflection under their field names, with no other behaviour.
 */
#include "combat/Redirector.h"

#include "combat/HitController.h"
#include "combat/FighterLink.h"

void Redirector::Reflect(TypeBuilder<Redirector>& t) {
  t.Field("ragdollCharacter", &Redirector::ragdollCharacter).Field("hitController", &Redirector::hitController);
}
