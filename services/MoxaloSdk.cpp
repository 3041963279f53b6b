#include "services/MoxaloSdk.h"

#include "engine/Engine.h"
#include "engine/Log.h"

namespace {
MoxaloSdk* g_instance = nullptr;
}

void MoxaloSdk::Reflect(TypeBuilder<MoxaloSdk>& t) {
  t.TypeHelp("Analytics SDK start-up: place one in the first scene; events are dropped without it.");
  t.Property("currentLevel", [](const MoxaloSdk& s) { return s.currentLevel(); });
}

MoxaloSdk* MoxaloSdk::Instance() { return g_instance; }

void MoxaloSdk::Awake() {
  if (g_instance && g_instance != this) {
    // The reloaded first scene brought another copy; one SDK serves the run.
    ::Destroy(this);
    return;
  }
  g_instance = this;
  active_ = true;
  services::MoxaloClient::SetActive(&client_);
  ::DontDestroyOnLoad(gameObject());
}

void MoxaloSdk::OnDestroy() {
  if (!active_) return;
  if (services::MoxaloClient::Active() == &client_) services::MoxaloClient::SetActive(nullptr);
  if (g_instance == this) g_instance = nullptr;
  active_ = false;
}
