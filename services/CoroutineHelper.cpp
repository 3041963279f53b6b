/*
 * Runs an action later in a coroutine owned by the component that asked for it, so the wait ends
 * with that component. The static entry point does not use the shared instance, which Awake and
 * OnDestroy maintain separately.
 */
#include "services/CoroutineHelper.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace StudioBrisko {


namespace {

double Now(bool realtime) { return realtime ? Time::realtimeAsDouble() : Time::timeAsDouble(); }

// The action is taken by value so that the coroutine keeps its own copy across suspensions.
Routine DelayedRoutine(std::function<void()> action, float delay, bool realtime) {
  const double start = Now(realtime);
  // Never inside the caller's frame, whatever the delay.
  co_await NextFrame();
  // The frame already waited counts towards the delay: with 0.5 s asked and 0.02 s passed, 0.48 s
  // remain. If the frame outlasted the delay, the action runs at once.
  const double remaining = static_cast<double>(delay) - (Now(realtime) - start);
  if (remaining > 1e-9) {
    const float wait = static_cast<float>(remaining);
    if (realtime) co_await WaitForSecondsRealtime(wait);
    else co_await WaitForSeconds(wait);
  }
  if (action) action();
}

}  // namespace

void CoroutineHelper::Reflect(TypeBuilder<CoroutineHelper>& t) {
  t.TypeHelp("Runs delayed actions for other components; survives scene reloads.");
}

void CoroutineHelper::DelayedAction(Component* holdLive, std::function<void()> action, float delay, bool realtime) {
  if (!holdLive) {
    Log::Warning("CoroutineHelper.DelayedAction: no component to carry the wait; action dropped");
    return;
  }
  holdLive->StartCoroutine(DelayedRoutine(std::move(action), delay, realtime));
}

void CoroutineHelper::Awake() {
  if (Instance && Instance != this) {
    // The reloaded scene brought its own copy; the first one stays.
    ::Destroy(this);
    return;
  }
  Instance = this;
  ::DontDestroyOnLoad(gameObject());
}

void CoroutineHelper::OnDestroy() {
  // A duplicate that Awake destroyed also gets here and must not clear the first one's entry.
  if (Instance == this) Instance = nullptr;
}

}  // namespace StudioBrisko
