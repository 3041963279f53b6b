#include "services/Module.h"

#include "engine/Reflection.h"

void RegisterServicesTypes() {
  // One TypeRegistry::Add<Type>() line per component type of this module.
}
