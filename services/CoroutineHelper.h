// Runs an action after a delay, on behalf of another component whose lifetime
// carries the wait.
#pragma once

#include <functional>

#include "engine/EngineContext.h"
#include "engine/GameObject.h"
#include "engine/Prelude.h"

namespace StudioBrisko {

class CoroutineHelper : public Component {
  RB_COMPONENT(CoroutineHelper)

 public:
  static inline EngineInstance<CoroutineHelper> Instance;  // per engine

  static void Reflect(TypeBuilder<CoroutineHelper>& t);

  // Waits `delay` seconds (real time when `realtime`, else scaled game time)
  // in a routine on `holdLive`, then runs `action` if it is not empty. The
  // action always runs in a later frame, even for a delay of 0, and never
  // runs when `holdLive`'s object is deactivated or destroyed first.
  static void DelayedAction(Component* holdLive, std::function<void()> action, float delay, bool realtime);

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace StudioBrisko
