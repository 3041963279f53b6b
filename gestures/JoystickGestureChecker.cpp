/*
 * Follows one gesture through three phases, one step per UpdateCheck call: wait for a neutral
 * stick, wait for it to leave the centre, then chase the path's points in order. BeginChecking
 * loads the path and its first segment, which runs from the centre to the first point. Fail and
 * Complete both end the check, and they return the checker to idle before raising their event, so
 * a listener can begin the next gesture from inside it.
 */
#include "gestures/JoystickGestureChecker.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Prelude.h"
#include "gestures/NubblyInput.h"

namespace Nubbly {

namespace {

float Distance2D(Vector2 a, Vector2 b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void JoystickGestureChecker::Reflect(TypeBuilder<JoystickGestureChecker>& t) {
  t.TypeHelp("Follows one given gesture point by point and reports start, failure and completion.");
  t.Property("StickPosition", [](const JoystickGestureChecker& c) { return c.StickPosition(); });
  t.Property("PrevTargetPoint", [](const JoystickGestureChecker& c) { return c.PrevTargetPoint(); });
  t.Property("TargetPoint", [](const JoystickGestureChecker& c) { return c.TargetPoint(); });
  t.Property("TargetDistance", [](const JoystickGestureChecker& c) { return c.TargetDistance(); });
  t.Method("ClearGesture", &JoystickGestureChecker::ClearGesture);
}

void JoystickGestureChecker::BeginChecking(GestureDefinitionRef gesture) {
  // Only a warning: the new gesture replaces the running one, and no failure event is raised for
  // the old one.
  if (_gestureToCheck) {
    Log::Warning("Starting to check a new gesture while one is already running. \nThis shouldn't happen.", gameObject());
  }
  if (!gesture || gesture->gesturePath.empty()) {
    // Nothing to follow: stay idle rather than index past the end of the path.
    Log::Warning("Cannot check a gesture without points.", gameObject());
    _gestureToCheck.reset();
    _gesturePoints = nullptr;
    _readyToCheck = false;
    _gestureStarted = false;
    return;
  }
  // Points into the definition's own vector, which stays alive because _gestureToCheck shares
  // ownership of it. The address must be taken before the move below empties `gesture`.
  _gesturePoints = &gesture->gesturePath;
  _gesturePointIndex = 0;
  _prevTargetPoint = Vector2{0.0f, 0.0f};
  _targetPoint = (*_gesturePoints)[0];
  _targetDistance = Distance2D(_prevTargetPoint, _targetPoint);
  _gestureToCheck = std::move(gesture);
  _readyToCheck = false;
  _gestureStarted = false;
}

void JoystickGestureChecker::UpdateCheck(float xAxis, float yAxis) {
  if (!_gestureToCheck) return;
  _stickPosition = Utilities::NubblyInput::ClampInputToCircle(xAxis, yAxis);

  // A stick still held over from an earlier attempt must come back to the centre first. The call
  // that sees it neutral goes straight on to the start test.
  if (!_readyToCheck) {
    if (!IsNeutral(_stickPosition)) return;
    _readyToCheck = true;
  }

  if (!_gestureStarted) {
    // A path whose first point is the centre starts at once, since there is no departure to wait
    // for.
    if (IsNeutral(_stickPosition) && !IsNeutral(_targetPoint)) return;
    // Marked before raising so that a listener restarting the check is not
    // overwritten afterwards.
    _gestureStarted = true;
    OnGestureInputStarted.Invoke();
    // A listener may have cleared or replaced the gesture, so the path is not touched again in
    // this call.
    return;
  }

  const float distance = Distance2D(_stickPosition, _targetPoint);
  // The limit scales with the segment: from (0, 0) to (0.5, 0) it is 0.75, so a stick at (-0.3,
  // 0), 0.8 away, fails.
  if (distance > _targetDistance * FAILURE_DISTANCE_MULTIPLIER) {
    Fail();
    return;
  }
  // Springing back to the centre is only allowed on segments that touch it.
  if (!IsNeutral(_prevTargetPoint) && !IsNeutral(_targetPoint) && IsNeutral(_stickPosition)) {
    // From (1, 0) to (0, 1) the distance limit is about 2.12 while the centre is only 1 from the
    // target, so the test above would let this pass.
    Fail();
    return;
  }
  // At most one point is reached per call. The index is compared with the size before it is used,
  // so the last arrival completes the gesture instead of reading past the path.
  if (distance <= ARRIVAL_DISTANCE) {
    ++_gesturePointIndex;
    if (_gesturePointIndex == static_cast<std::int32_t>(_gesturePoints->size())) {
      Complete();
      return;
    }
    _prevTargetPoint = _targetPoint;
    _targetPoint = (*_gesturePoints)[static_cast<std::size_t>(_gesturePointIndex)];
    _targetDistance = Distance2D(_prevTargetPoint, _targetPoint);
  }
}

void JoystickGestureChecker::ClearGesture() {
  _gestureToCheck.reset();
  _gesturePoints = nullptr;
  _readyToCheck = false;
  _gestureStarted = false;
}

// Unlike ClearGesture, also moves the target to the centre, so code that reads TargetPoint sees
// neutral after a result.
void JoystickGestureChecker::ResetProgress() {
  _gestureToCheck.reset();
  _gesturePoints = nullptr;
  _readyToCheck = false;
  _gestureStarted = false;
  _targetPoint = Vector2{0.0f, 0.0f};
}

void JoystickGestureChecker::Fail() {
  ResetProgress();
  OnGestureFailed.Invoke();
}

void JoystickGestureChecker::Complete() {
  ResetProgress();
  OnGestureCompleted.Invoke();
}

}  // namespace Nubbly
