#pragma once
// The detection screen: feeds the continuous detector every frame and stacks a
// picture of each detected gesture, newest second from the top, at most 13 rows
// (the container's first child included).
#include "engine/GameObject.h"
#include "engine/Prelude.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/ScreenWidgets.h"

namespace Nubbly {

class ReverseDetectionDemo : public Component {
  RB_COMPONENT(ReverseDetectionDemo)

 public:
  static void Reflect(TypeBuilder<ReverseDetectionDemo>& t);

  static constexpr int GESTURES_TO_DISPLAY_MAX = 13;

  Handle<ContinuousJoystickGestureChecker> checker;
  Handle<Transform> gestureStackContentRoot;
  Handle<GameObject> detectedGestureListEntryTemplate;
  Handle<VirtualJoystick> joystick;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void GestureDetected(const JoystickGestureDefinition& gesture);

  Handle<ContinuousJoystickGestureChecker> _subscribedTo;
  GestureEvent<ContinuousJoystickGestureChecker::GestureDetectionEvent>::Handle _detectedHandle = 0;
};

}  // namespace Nubbly
