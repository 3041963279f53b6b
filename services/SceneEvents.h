// Events the services raise towards the scenes' state machines.
#pragma once

#include <functional>
#include <string>

namespace services {

// Broadcasts a named event to every state machine of the current scene.
void BroadcastToStateMachines(const std::string& eventName);

// Tests may observe broadcasts (the hook sees each one before delivery);
// nullptr removes it.
using BroadcastHook = std::function<void(const std::string&)>;
void SetBroadcastHook(BroadcastHook hook);

}  // namespace services
