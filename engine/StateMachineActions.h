#pragma once

namespace rb {
// The built-in state-machine actions (Wait, SendEvent, BroadcastEvent, RandomEvent,
// SetVariable, AddToVariable, SubtractFromVariable, Compare, GetField, SetField,
// CallMethod, GetDistance, ActivateObject, DeactivateObject, Log, ValueTween).
namespace sm_actions {
void RegisterBuiltinActions();
}

}  // namespace rb
