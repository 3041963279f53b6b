#include "services/SceneEvents.h"

#include "engine/StateMachine.h"

namespace services {

namespace {
BroadcastHook& Hook() {
  static BroadcastHook hook;
  return hook;
}
}  // namespace

void SetBroadcastHook(BroadcastHook hook) { Hook() = std::move(hook); }

void BroadcastToStateMachines(const std::string& eventName) {
  if (Hook()) Hook()(eventName);
  StateMachineComponent::BroadcastEvent(eventName);
}

}  // namespace services
