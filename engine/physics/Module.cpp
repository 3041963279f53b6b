#include "engine/physics/Module.h"

#include "engine/Reflection.h"

void RegisterPhysicsTypes() {
  // One TypeRegistry::Add<Type>() line per component type of this module.
}
