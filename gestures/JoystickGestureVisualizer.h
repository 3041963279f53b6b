#pragma once
// Draws the guided checker's state: the stick knob, the current target point
// and a trail of the attempt, which restarts from the centre after each result.
#include <string>

#include "engine/GameObject.h"
#include "engine/Prelude.h"
#include "gestures/GestureEvent.h"
#include "gestures/JoystickGestureChecker.h"
#include "gestures/ScreenWidgets.h"

namespace Nubbly {

class JoystickGestureVisualizer : public Component {
  RB_COMPONENT(JoystickGestureVisualizer)

 public:
  static void Reflect(TypeBuilder<JoystickGestureVisualizer>& t);

  Handle<JoystickGestureChecker> gestureChecker;
  Handle<Transform> stickPositionOrigin;
  Handle<Transform> stickPositionKnob;
  Handle<Transform> targetMarker;
  bool showTrail = false;
  std::string trailMaterial;
  float trailWidth = 1.5f;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  LineRenderer* lineDrawer() const { return _lineDrawer; }
  bool waitingForNeutralStick() const { return _waitForNeutralStick; }

 private:
  void OnSuccess();
  void OnFail();
  void RestartTrail();

  Handle<LineRenderer> _lineDrawer;
  Vector3 _prevPos{0, 0, 0};
  bool _waitForNeutralStick = false;

  Handle<JoystickGestureChecker> _subscribedTo;
  GestureEvent<JoystickGestureChecker::GestureDetectionEvent>::Handle _successHandle = 0;
  GestureEvent<JoystickGestureChecker::GestureDetectionEvent>::Handle _failHandle = 0;
};

}  // namespace Nubbly
