/*
 * Places the knob each frame from the value GetInput returns, clamped to the unit disc and drawn
 * relative to the origin.
 */
#include "gestures/JoystickVisualizer.h"

#include "gestures/NubblyInput.h"
#include "gestures/StickDrawing.h"

namespace Nubbly {

void JoystickVisualizer::Reflect(TypeBuilder<JoystickVisualizer>& t) {
  t.TypeHelp("Moves a knob marker to follow the on-screen joystick.");
  t.Field("stickPositionOrigin", &JoystickVisualizer::stickPositionOrigin);
  t.Field("stickPositionKnob", &JoystickVisualizer::stickPositionKnob);
  t.Field("joystick", &JoystickVisualizer::joystick);
}

void JoystickVisualizer::Awake() {
  // The knob keeps its own starting depth, not the origin's.
  if (stickPositionKnob) _knobZ = stickPositionKnob->position().z;
}

Vector2 JoystickVisualizer::GetInput() { return joystick ? joystick->Direction() : Vector2(0, 0); }

void JoystickVisualizer::Update() {
  // The tag lookup repeats every frame until it finds a joystick. Nothing is drawn before then,
  // even if a subclass overrides GetInput and does not use the joystick.
  if (!joystick) {
    if (GameObject* o = GameObject::FindWithTag("Joystick")) joystick = o->GetComponent<VirtualJoystick>();
    if (!joystick) return;
  }
  if (!stickPositionOrigin || !stickPositionKnob) return;
  const Vector2 p = Utilities::NubblyInput::ClampInputToCircle(GetInput());
  stickPositionKnob->SetPosition(DrawnStickPosition(*stickPositionOrigin, *stickPositionKnob, p, _knobZ));
}

}  // namespace Nubbly
