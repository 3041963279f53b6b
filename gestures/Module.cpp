/*
 * Registers this module's component types with the type registry, then its gesture actions, all
 * through a single function.
 */
#include "gestures/Module.h"

#include "engine/Reflection.h"
#include "engine/Prelude.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/DemoGestureListEntry.h"
#include "gestures/GestureBroadcast.h"
#include "gestures/JoystickGestureChecker.h"
#include "gestures/JoystickGestureCheckerTest.h"
#include "gestures/JoystickGestureVisualizer.h"
#include "gestures/JoystickVisualizer.h"
#include "gestures/ReverseDetectionDemo.h"

// The type is a template argument, so a new component needs its header included above as well as
// its own line here; nothing in this function discovers types by itself.
void RegisterGestureTypes() {
  // One TypeRegistry::Add<Type>() line per component type of this module.
  TypeRegistry::Add<Nubbly::JoystickGestureChecker>();
  TypeRegistry::Add<Nubbly::ContinuousJoystickGestureChecker>();
  TypeRegistry::Add<Nubbly::JoystickGestureVisualizer>();
  TypeRegistry::Add<Nubbly::JoystickVisualizer>();
  TypeRegistry::Add<Nubbly::JoystickGestureCheckerTest>();
  TypeRegistry::Add<Nubbly::DemoGestureListEntry>();
  TypeRegistry::Add<Nubbly::DetectedGestureListEntry>();
  TypeRegistry::Add<Nubbly::ReverseDetectionDemo>();
  Nubbly::RegisterGestureActions();
}
