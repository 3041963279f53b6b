// Registers the engine's own component types with the reflection registry.
#include "engine/Module.h"

#include "engine/Reflection.h"
#include "engine/StateMachine.h"
#include "engine/StateMachineActions.h"

void RegisterEngineTypes() {
  // Each engine component type adds its line here.
  TypeRegistry::Add<StateMachineComponent>();
  sm_actions::RegisterBuiltinActions();
}
