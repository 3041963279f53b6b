#include "gestures/Module.h"

#include "engine/Reflection.h"

void RegisterGestureTypes() {
  // One TypeRegistry::Add<Type>() line per component type of this module.
}
