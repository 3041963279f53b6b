#include "gestures/GestureBroadcast.h"

namespace Nubbly {

void BroadcastGestureDetected(const std::string&) {
  // Wired to the state machines once they are part of the engine.
}

}  // namespace Nubbly
