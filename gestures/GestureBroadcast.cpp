#include "gestures/GestureBroadcast.h"

#include "engine/StateMachine.h"
#include "engine/Prelude.h"

namespace Nubbly {

void BroadcastGestureDetected(const std::string& gestureName) {
  StateMachineComponent::SetEventData(Value(gestureName));
  StateMachineComponent::BroadcastEvent("Gesture Detected");
}

// Lets a scene's state machine read which gesture a "Gesture Detected"
// broadcast was about, so it can branch on the name (with Compare).
class StoreGestureName : public StateMachineAction {
  RB_ACTION(StoreGestureName, "StoreGestureName")

 public:
  ActionParam<std::string> storeResult{std::string()};

  static void Describe(ActionBuilder<StoreGestureName>& b) {
    b.Category("Gestures").Help("Stores the gesture name carried by the latest \"Gesture Detected\" broadcast.");
    b.Param("storeResult", &StoreGestureName::storeResult, "{\"var\": name}");
  }
  void Check(const StateMachineComponent&) const override {
    if (!storeResult.isVariable()) throw SceneDataError(jsonPath(), "'storeResult' must be {\"var\": name}");
  }
  void OnEnter() override {
    storeResult.Set(StateMachineComponent::EventData().AsString());
    Finish();
  }
};

void RegisterGestureActions() { ActionRegistry::Add<StoreGestureName>(); }

}  // namespace Nubbly
