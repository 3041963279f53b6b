/*
 * Sends a named event to the state machines, after first passing it to an optional hook held in
 * the engine context.
 */
#include "services/SceneEvents.h"

#include "engine/EngineContext.h"

#include "engine/StateMachine.h"
#include "engine/Prelude.h"

namespace services {

namespace {
struct HookSlot {
  BroadcastHook hook;
};
BroadcastHook& Hook() { return EngineContext::Current().Get<HookSlot>().hook; }
}  // namespace

void SetBroadcastHook(BroadcastHook hook) { Hook() = std::move(hook); }

void BroadcastToStateMachines(const std::string& eventName) {
  // Calling an empty std::function throws, hence the test.
  if (Hook()) Hook()(eventName);
  StateMachineComponent::BroadcastEvent(eventName);
}

}  // namespace services
