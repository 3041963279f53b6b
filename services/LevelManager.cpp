/*
 * Keeps one level number across scene reloads and turns level moments into calls on other
 * services. Loading or starting a level stores the number and reports milestones, while completing
 * the first level asks for a rating. The rating and ad controllers are looked up at the moment of
 * use, and a missing one costs only a warning.
 */
#include "services/LevelManager.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/AdManager.h"
#include "services/AdjustEvents.h"
#include "services/InAppReviewController.h"

namespace StudioBrisko {


// Callable at any time, including before the manager awakes or after it is destroyed.
int32_t CurrentLevel() { return LevelManager::Instance ? LevelManager::Instance->Level : 0; }

void LevelManager::Reflect(TypeBuilder<LevelManager>& t) {
  t.TypeHelp("The current level number; survives scene reloads.");
  t.Field("Level", &LevelManager::Level).Help("Current level number; every analytics level derives from it.");
  t.Method("OnLevelLoaded", &LevelManager::OnLevelLoaded);
  t.Method("OnLevelStarted", &LevelManager::OnLevelStarted);
  t.Method("OnLevelCompleted", &LevelManager::OnLevelCompleted);
  t.Method("OnLevelFailed", &LevelManager::OnLevelFailed);
  t.Method("OnLevelRetry", &LevelManager::OnLevelRetry);
  t.Method("ShowInterstitial", &LevelManager::ShowInterstitial);
}

void LevelManager::Awake() {
  if (Instance && Instance != this) {
    // A reloaded scene brings its own copy; keeping the first keeps the level.
    ::Destroy(this);
    return;
  }
  Instance = this;
  ::DontDestroyOnLoad(gameObject());
}

void LevelManager::OnDestroy() {
  // Only the registered manager clears the entry; a destroyed duplicate leaves it alone.
  if (Instance == this) Instance = nullptr;
}

void LevelManager::OnLevelLoaded(int32_t level) {
  Level = level;
  AdjustEvents::SendAdjust(level);
}

// Shares the loading path, so it also sets Level and checks for a milestone.
void LevelManager::OnLevelStarted(int32_t level) { OnLevelLoaded(level); }

void LevelManager::OnLevelCompleted(int32_t level) {
  // Tests the level passed in, not the stored Level, so only a report for level 1 can prompt.
  if (level != 1) return;
  if (!InAppReviewController::Instance) {
    Log::Warning("LevelManager.OnLevelCompleted: no InAppReviewController in the scene; no rating prompt", gameObject());
    return;
  }
  InAppReviewController::Instance->ShowRateUs();
}

// Failures and retries need no work here, but both methods are registered in Reflect and so must
// exist.
void LevelManager::OnLevelFailed(int32_t) {}

void LevelManager::OnLevelRetry(int32_t) {}

void LevelManager::ShowInterstitial() {
  if (!AdManager::Instance) {
    Log::Warning("LevelManager.ShowInterstitial: no AdManager in the scene; no interstitial", gameObject());
    return;
  }
  AdManager::Instance->ShowInterstitial(false);
}

}  // namespace StudioBrisko
