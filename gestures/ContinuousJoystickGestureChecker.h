#pragma once
// Recognises configured gestures in free stick movement. The stick is snapped to
// the nearest node, the visited nodes are kept in a short history, and a gesture
// whose path equals a contiguous run of that history becomes tentative. It is
// confirmed when the stick rests, or when the next node rules out every longer
// gesture that begins with it; confirmation broadcasts "Gesture Detected" to the
// state machines and calls the detector's own listeners.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Prelude.h"
#include "gestures/GestureAssets.h"
#include "gestures/GestureEvent.h"
#include "gestures/JoystickGestureDefinition.h"

namespace Nubbly {

class ContinuousJoystickGestureChecker : public Component {
  RB_COMPONENT(ContinuousJoystickGestureChecker)

 public:
  static void Reflect(TypeBuilder<ContinuousJoystickGestureChecker>& t);

  using GestureDetectionEvent = std::function<void(const JoystickGestureDefinition&)>;

  static constexpr int NODE_HISTORY_MAX = 15;

  // Settings.
  std::vector<GestureDefinitionRef> gesturesToDetect;
  float arrivalDistance = 0.25f;    // editor slider 0.01 .. 0.5
  float nodeTraversalTime = 1.0f;   // editor slider 0.25 .. 1.5
  bool debug = true;

  GestureEvent<GestureDetectionEvent> OnGestureDetected;

  ContinuousJoystickGestureChecker();

  // Seeds the history with the centre and the candidates with the configured gestures.
  void Awake() override;

  // One detection step with the raw stick axes; called once per rendered frame.
  void UpdateCheck(float xAxis, float yAxis);

  // Read access for the screens, tools and tests.
  std::vector<Vector2> NodeHistory() const;
  const std::vector<Vector2>& PathSinceTentativeDetection() const { return _pathSinceTentativeDetection; }
  const JoystickGestureDefinition* TentativeGesture() const { return _tentativeGesture.get(); }
  std::vector<const JoystickGestureDefinition*> PossibleGestures() const;
  float TimeSpentInCurrentNode() const { return _timeSpentInCurrentNode; }
  Vector2 LastInput() const { return _input; }

  // "{ (0.0, -1.0), (0.7, -0.7) }"
  static std::string VectorListToString(const std::vector<Vector2>& list);

 private:
  // Fixed-capacity first-in first-out queue: keeps the per-frame path free of
  // heap traffic.
  class NodeQueue {
   public:
    std::size_t Count() const { return count_; }
    void Enqueue(Vector2 node);
    void Dequeue();
    void ResetTo(Vector2 node);
    Vector2 Newest() const { return items_[(head_ + count_ - 1) % NODE_HISTORY_MAX]; }
    Vector2 At(std::size_t i) const { return items_[(head_ + i) % NODE_HISTORY_MAX]; }

   private:
    std::array<Vector2, NODE_HISTORY_MAX> items_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
  };

  Vector2 FindClosestNodePosition(Vector2 stick) const;
  void EnterNewNode(Vector2 node);
  void ProcessNewNode();
  GestureDefinitionRef SearchPathsForGesture(const std::array<Vector2, NODE_HISTORY_MAX>& history,
                                             std::size_t n) const;
  static bool GestureStartsWithPath(const JoystickGestureDefinition& gesture, const std::vector<Vector2>& path);
  void DetectGesture(GestureDefinitionRef gesture);

  Vector2 _input{0.0f, 0.0f};
  NodeQueue _stickNodeQueue;
  std::vector<Vector2> _pathSinceTentativeDetection;
  std::vector<GestureDefinitionRef> _possibleGestures;
  GestureDefinitionRef _tentativeGesture;
  float _timeSpentInCurrentNode = 0.0f;
};

}  // namespace Nubbly
