/*
 * One call enters the fight's component types in the type registry, then hands over to the
 * fighter's own action registration.
 */
#include "fighter/Module.h"

#include "combat/CharController.h"
#include "combat/FighterLink.h"
#include "combat/Hand.h"
#include "combat/HandContact.h"
#include "combat/HealthTarget.h"
#include "combat/HitController.h"
#include "combat/Redirector.h"
#include "combat/WeaponItem.h"
#include "engine/Reflection.h"
#include "engine/Prelude.h"
#include "fighter/KeyDownAction.h"
#include "fighter/RagdollCharacter.h"

void RegisterFightTypes() {
  // One TypeRegistry::Add<Type>() line per component type of this module.
  TypeRegistry::Add<FighterLink>();  // before the fighter, which builds on it
  // Keep this below FighterLink: its Reflect names FighterLink as its base.
  TypeRegistry::Add<RagdollCharacter>();
  TypeRegistry::Add<HitController>();
  TypeRegistry::Add<Redirector>();
  TypeRegistry::Add<CharController>();
  TypeRegistry::Add<Hand>();
  TypeRegistry::Add<WeaponItem>();
  TypeRegistry::Add<WeaponCollider>();
  TypeRegistry::Add<HandContact>();
  TypeRegistry::Add<HealthTarget>();
  TypeRegistry::Add<HealthbarsController>();
  // Goes to ActionRegistry, not TypeRegistry, so state machines can use the key-wait action.
  RegisterFighterActions();
}
