#include "props/Module.h"

#include "engine/Reflection.h"

void RegisterPropsTypes() {
  // One TypeRegistry::Add<Type>() line per component type of this module.
}
