#pragma once
// Moves a knob marker to follow the on-screen joystick.
#include "engine/GameObject.h"
#include "engine/Prelude.h"
#include "gestures/ScreenWidgets.h"

namespace Nubbly {

class JoystickVisualizer : public Component {
  RB_COMPONENT(JoystickVisualizer)

 public:
  static void Reflect(TypeBuilder<JoystickVisualizer>& t);

  Handle<Transform> stickPositionOrigin;
  Handle<Transform> stickPositionKnob;
  Handle<VirtualJoystick> joystick;

  void Awake() override;
  void Update() override;

  // The stick value to draw; the joystick's direction unless a subclass knows better.
  virtual Vector2 GetInput();

 private:
  float _knobZ = 0.0f;
};

}  // namespace Nubbly
