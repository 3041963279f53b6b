#include "gestures/Module.h"

#include "engine/Reflection.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/JoystickGestureChecker.h"

void RegisterGestureTypes() {
  // One TypeRegistry::Add<Type>() line per component type of this module.
  TypeRegistry::Add<Nubbly::JoystickGestureChecker>();
  TypeRegistry::Add<Nubbly::ContinuousJoystickGestureChecker>();
}
