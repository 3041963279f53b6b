#include "fighter/KeyDownAction.h"

#include "engine/Input.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"

namespace {

// Lets a level bind a key to its own logic (the weapons level throws the bat
// with it): the action keeps running until the key goes down, then finishes
// and sends its event.
class GetKeyDown : public StateMachineAction {
  RB_ACTION(GetKeyDown, "GetKeyDown")

 public:
  ActionParam<std::string> key{std::string()};
  ActionParam<std::string> sendEvent{std::string()};

  static void Describe(ActionBuilder<GetKeyDown>& b) {
    b.Category("Input").Help("Waits until the key goes down, then finishes and sends sendEvent (if any).");
    b.Param("key", &GetKeyDown::key, "Key name, as the fighter's strike keys (\"t\", \"space\", ...).");
    b.Param("sendEvent", &GetKeyDown::sendEvent, "Event sent to this machine when the key goes down.");
  }
  void Check(const StateMachineComponent&) const override {
    if (!key.isVariable() && KeyCodeFromName(key()) == KeyCode::None)
      throw SceneDataError(jsonPath(), "'key' names no key: '" + key() + "'");
  }
  void OnEnter() override { Poll(); }
  void OnUpdate() override { Poll(); }

 private:
  void Poll() {
    if (!Input::GetKeyDown(key())) return;
    Finish();
    if (!sendEvent().empty()) machine()->SendEvent(sendEvent());
  }
};

}  // namespace

void RegisterFighterActions() { ActionRegistry::Add<GetKeyDown>(); }
