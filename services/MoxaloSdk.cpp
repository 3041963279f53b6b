/*
 * Publishes one MoxaloClient per engine context and withdraws it when its component is destroyed.
 * Awake claims the slot and keeps the object across scene loads.
 */
#include "services/MoxaloSdk.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace {
struct SdkSlot {
  Handle<MoxaloSdk> instance;
};
Handle<MoxaloSdk>& TheSdk() { return EngineContext::Current().Get<SdkSlot>().instance; }
}  // namespace

void MoxaloSdk::Reflect(TypeBuilder<MoxaloSdk>& t) {
  t.TypeHelp("Analytics SDK start-up: place one in the first scene; events are dropped without it.");
  t.Property("currentLevel", [](const MoxaloSdk& s) { return s.currentLevel(); });
}

MoxaloSdk* MoxaloSdk::Instance() { return TheSdk(); }

void MoxaloSdk::Awake() {
  if (TheSdk() && TheSdk() != this) {
    // The reloaded first scene brought another copy; one SDK serves the run.
    ::Destroy(this);
    return;
  }
  TheSdk() = this;
  active_ = true;
  services::MoxaloClient::SetActive(&client_);
  ::DontDestroyOnLoad(gameObject());
}

void MoxaloSdk::OnDestroy() {
  // A duplicate turned away in Awake never became active, so its destruction leaves the first
  // copy's client published.
  if (!active_) return;
  // The comparison keeps a client that someone else published in the meantime.
  if (services::MoxaloClient::Active() == &client_) services::MoxaloClient::SetActive(nullptr);
  if (TheSdk() == this) TheSdk() = nullptr;
  active_ = false;
}
