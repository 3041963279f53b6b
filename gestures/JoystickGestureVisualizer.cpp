/*
 * Polls the checker every frame and maps its stick-space points to drawn positions for the knob
 * and the target marker. The trail grows from the knob's movement, while the checker's completion
 * and failure events only clear it and set _waitForNeutralStick. Update drops that flag once the
 * knob is back on the origin, and so begins the next trail there.
 */
#include "gestures/JoystickGestureVisualizer.h"

#include "gestures/StickDrawing.h"

namespace Nubbly {

void JoystickGestureVisualizer::Reflect(TypeBuilder<JoystickGestureVisualizer>& t) {
  t.TypeHelp("Draws the stick knob, the current target point and a trail of the attempt.");
  t.Field("gestureChecker", &JoystickGestureVisualizer::gestureChecker);
  t.Field("stickPositionOrigin", &JoystickGestureVisualizer::stickPositionOrigin)
      .Help("Centre of the drawn stick area; its local scale sets the drawn size.");
  t.Field("stickPositionKnob", &JoystickGestureVisualizer::stickPositionKnob);
  t.Field("targetMarker", &JoystickGestureVisualizer::targetMarker);
  t.Field("showTrail", &JoystickGestureVisualizer::showTrail).Header("Trail");
  t.Field("trailMaterial", &JoystickGestureVisualizer::trailMaterial);
  t.Field("trailWidth", &JoystickGestureVisualizer::trailWidth);
}

void JoystickGestureVisualizer::Awake() {
  _lineDrawer = GetComponent<LineRenderer>();
  // An existing line renderer is reused and one is added only if the object has none. It starts
  // without points, so nothing is drawn before the first movement.
  if (!_lineDrawer && gameObject()) _lineDrawer = gameObject()->AddComponent<LineRenderer>();
  if (_lineDrawer) {
    _lineDrawer->castShadows = false;
    _lineDrawer->SetPositionCount(0);
    _lineDrawer->material = trailMaterial;
    _lineDrawer->SetWidth(trailWidth);  // the width multiplier
  }
}

void JoystickGestureVisualizer::Start() {
  if (!gestureChecker) return;
  // Keeps the checker that issued the handles, so OnDestroy unsubscribes from the right one if the
  // field changes.
  _subscribedTo = gestureChecker;
  _successHandle = gestureChecker->OnGestureCompleted.Add([this] { OnSuccess(); });
  _failHandle = gestureChecker->OnGestureFailed.Add([this] { OnFail(); });
}

void JoystickGestureVisualizer::OnDestroy() {
  if (!_subscribedTo) return;
  _subscribedTo->OnGestureCompleted.Remove(_successHandle);
  _subscribedTo->OnGestureFailed.Remove(_failHandle);
  _subscribedTo = nullptr;
}

void JoystickGestureVisualizer::Update() {
  if (!gestureChecker || !stickPositionOrigin || !stickPositionKnob) return;
  // Knob and marker are both placed with the origin's depth, which lets a centred knob compare
  // equal to the origin's position in the trail test below.
  const float z = stickPositionOrigin->position().z;
  if (targetMarker) {
    targetMarker->SetPosition(
        DrawnStickPosition(*stickPositionOrigin, *stickPositionKnob, gestureChecker->TargetPoint(), z));
  }
  const Vector3 knob = DrawnStickPosition(*stickPositionOrigin, *stickPositionKnob, gestureChecker->StickPosition(), z);
  stickPositionKnob->SetPosition(knob);

  if (showTrail && _lineDrawer) {
    // Drawn just in front of the stick area.
    const Vector3 point = knob + Vector3(0, 0, -1);
    if (_waitForNeutralStick) {
      // After a result, movement is ignored until the knob is centred; that position becomes the
      // new trail's single first point.
      if (SamePoint3(knob, stickPositionOrigin->position())) {
        _lineDrawer->SetPositionCount(1);
        _lineDrawer->SetPosition(0, point);
        _waitForNeutralStick = false;
      }
    } else if (!SamePoint3(knob, _prevPos)) {
      // Reached only when the knob has moved since the last frame, so a resting stick does not
      // pile up identical points.
      AppendLinePoint(*_lineDrawer, point);
    }
  }
  // Updated even while the trail is off, so switching it on compares against the previous frame
  // and not an old position.
  _prevPos = knob;
}

void JoystickGestureVisualizer::OnSuccess() { RestartTrail(); }
void JoystickGestureVisualizer::OnFail() { RestartTrail(); }

// The flag starts out false, so only trails after the first result wait for the centre. While
// showTrail is off the flag stays set, and a trail switched on later waits too.
void JoystickGestureVisualizer::RestartTrail() {
  if (_lineDrawer) _lineDrawer->SetPositionCount(0);
  _waitForNeutralStick = true;
}

}  // namespace Nubbly
