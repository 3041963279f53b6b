#include "services/SceneEvents.h"

#include "engine/Log.h"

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
  Log::Info("broadcast \"" + eventName + "\"");
}

}  // namespace services
