// Registers the engine's own component types with the reflection registry.
#include "engine/Module.h"

#include "engine/Reflection.h"

void RegisterEngineTypes() {
  // Each engine component type adds its line here.
}
