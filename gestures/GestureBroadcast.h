#pragma once
#include <string>

namespace Nubbly {

// Sets the state machines' shared event data string to `gestureName`, then
// broadcasts "Gesture Detected" to every state machine of the scene.
void BroadcastGestureDetected(const std::string& gestureName);

}  // namespace Nubbly
