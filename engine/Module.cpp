// Registers the engine's own component types with the reflection registry.
#include "engine/Module.h"

#include "engine/Reflection.h"
#include "engine/Camera.h"
#include "engine/MultiTargetCamera.h"
#include "engine/StateMachine.h"
#include "engine/StateMachineActions.h"
#include "engine/SceneReloader.h"
#include "engine/UI.h"
#include "engine/VirtualJoystick.h"

namespace rb {

void RegisterEngineTypes() {
  // Each engine component type adds its line here.
  TypeRegistry::Add<StateMachineComponent>();
  sm_actions::RegisterBuiltinActions();
  RegisterUiTypes();
  TypeRegistry::Add<Camera>();
  TypeRegistry::Add<MultiTargetCamera>();
  TypeRegistry::Add<VirtualJoystick>();
  TypeRegistry::Add<SceneReloader>();
}

}  // namespace rb
