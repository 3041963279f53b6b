#include "camera/Module.h"

#include "engine/Reflection.h"

void RegisterCameraTypes() {
  // One TypeRegistry::Add<Type>() line per component type of this module.
}
