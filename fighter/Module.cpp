#include "fighter/Module.h"

#include "engine/Reflection.h"

void RegisterFightTypes() {
  // One TypeRegistry::Add<Type>() line per component type of this module.
}
