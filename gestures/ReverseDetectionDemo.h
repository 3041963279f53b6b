#pragma once
// The detection screen: feeds the continuous detector every frame and stacks a
// picture of each detected gesture, newest second from the top, at most 13 rows
// (the container's first child included).
#include "engine/GameObject.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/ScreenWidgets.h"

namespace Nubbly {

class ReverseDetectionDemo : public Component {
  RB_COMPONENT(ReverseDetectionDemo)

 public:
  static void Reflect(TypeBuilder<ReverseDetectionDemo>& t);

  static constexpr int GESTURES_TO_DISPLAY_MAX = 13;

  ContinuousJoystickGestureChecker* checker = nullptr;
  Transform* gestureStackContentRoot = nullptr;
  GameObject* detectedGestureListEntryTemplate = nullptr;
  VirtualJoystick* joystick = nullptr;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void GestureDetected(const JoystickGestureDefinition& gesture);

  ContinuousJoystickGestureChecker* _subscribedTo = nullptr;
  GestureEvent<ContinuousJoystickGestureChecker::GestureDetectionEvent>::Handle _detectedHandle = 0;
};

}  // namespace Nubbly
