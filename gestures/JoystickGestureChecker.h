#pragma once
// Guided checking of one given gesture: the stick must leave neutral and pass
// through the gesture's points in order. Distances are measured to the points
// themselves (no snapping to nodes), so any points inside the unit disc work.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Prelude.h"
#include "gestures/GestureEvent.h"
#include "gestures/JoystickGestureDefinition.h"

namespace Nubbly {

class JoystickGestureChecker : public Component {
  RB_COMPONENT(JoystickGestureChecker)

 public:
  static void Reflect(TypeBuilder<JoystickGestureChecker>& t);

  using GestureDetectionEvent = std::function<void()>;

  static constexpr float ARRIVAL_DISTANCE = 0.25f;
  static constexpr float FAILURE_DISTANCE_MULTIPLIER = 1.5f;

  // Starts checking `gesture`, whose path must hold at least one point. The
  // checker refers to the definition's own path list while it checks.
  void BeginChecking(GestureDefinitionRef gesture);
  // One checking step with the raw stick axes; called once per rendered frame.
  void UpdateCheck(float xAxis, float yAxis);
  // Stops checking without raising an event.
  void ClearGesture();

  Vector2 StickPosition() const { return _stickPosition; }
  Vector2 PrevTargetPoint() const { return _prevTargetPoint; }
  Vector2 TargetPoint() const { return _targetPoint; }
  float TargetDistance() const { return _targetDistance; }

  GestureEvent<GestureDetectionEvent> OnGestureInputStarted;
  GestureEvent<GestureDetectionEvent> OnGestureFailed;
  GestureEvent<GestureDetectionEvent> OnGestureCompleted;

  // Read access for the screens and tests.
  const JoystickGestureDefinition* GestureInProgress() const { return _gestureToCheck.get(); }
  std::int32_t GesturePointIndex() const { return _gesturePointIndex; }

 private:
  static bool IsNeutral(Vector2 v) { return v.x * v.x + v.y * v.y < 1e-10f; }
  void Fail();
  void Complete();
  void ResetProgress();

  GestureDefinitionRef _gestureToCheck;
  bool _readyToCheck = false;
  bool _gestureStarted = false;
  std::int32_t _gesturePointIndex = 0;
  const std::vector<Vector2>* _gesturePoints = nullptr;

  Vector2 _stickPosition{0.0f, 0.0f};
  Vector2 _prevTargetPoint{0.0f, 0.0f};
  Vector2 _targetPoint{0.0f, 0.0f};
  float _targetDistance = 0.0f;
};

}  // namespace Nubbly
