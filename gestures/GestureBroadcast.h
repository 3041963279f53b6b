#pragma once
#include <string>

namespace Nubbly {

// Sets the state machines' shared event datum to `gestureName`, then
// broadcasts "Gesture Detected" to every state machine of the scene.
void BroadcastGestureDetected(const std::string& gestureName);

// Registers the gesture module's state-machine actions ("StoreGestureName").
void RegisterGestureActions();

}  // namespace Nubbly
