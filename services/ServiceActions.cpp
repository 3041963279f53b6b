/*
 * Defines the state machine actions that reach the ad manager, the level manager and the analytics
 * controller. Describe declares an action's parameters, Check rejects constant names that are not
 * known, and OnEnter makes the call and then finishes the action, even when the service is absent.
 * Names held in variables escape Check, so OnEnter handles unknown ones again at run time.
 * RegisterServiceActions adds the action types to the registry.
 */
#include "services/ServiceActions.h"

#include <optional>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/AdManager.h"
#include "services/LevelManager.h"
#include "services/MoxaloEventController.h"

namespace StudioBrisko {

namespace {

// Keep these in step with the comparisons in LevelManagerHookAction::OnEnter: a name added only
// here would pass Check and then end in the unknown-operation error.
constexpr const char* kLevelOperations[] = {"OnLevelLoaded", "OnLevelStarted", "OnLevelCompleted",
                                            "OnLevelFailed", "OnLevelRetry", "ShowInterstitial"};

// The same pairing holds between this table and MoxaloEventAction::OnEnter.
constexpr const char* kEventOperations[] = {
    "StartLevel", "CompleteLevel", "FailLevel", "StartBossLevel", "FailBossLevel", "CompleteBossLevel",
    "RetryLevel", "Claimx3", "GetProtect", "SpecialMoveCustomEvent", "SenpaiCustomEvent",
    "SkinPurchasedCustomEvent", "AccessoryPurchasedCustomEvent", "SkinSelectedCustomEvent",
    "AccessorySelectedCustomEvent", "CharacterUnlockCustomEvent"};

// N is deduced from the array, so a table can grow without a separate count. The match is exact
// and case-sensitive.
template <size_t N>
bool OneOf(const std::string& value, const char* const (&names)[N]) {
  for (const char* n : names)
    if (value == n) return true;
  return false;
}

// Builds the list of accepted names for error messages; the separator is added only once there is
// text before it.
template <size_t N>
std::string List(const char* const (&names)[N]) {
  std::string out;
  for (const char* n : names) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

std::optional<RewardedAdsType> RewardedTypeFromName(const std::string& name) {
  // Tries the enum values from 0 up to rw_secondchance, so a type placed after that one would not
  // be found until this bound is moved.
  for (int i = 0; i <= static_cast<int>(RewardedAdsType::rw_secondchance); ++i) {
    auto t = static_cast<RewardedAdsType>(i);
    if (name == RewardedAdsTypeName(t)) return t;
  }
  return std::nullopt;
}

// Constants are checked at load; a bound variable can only be checked when used.
void CheckConstant(const ActionParam<std::string>& p, bool ok, const std::string& what) {
  // Callers work out ok beforehand even for a bound variable; in that case the result is ignored
  // here.
  if (!p.isVariable() && !ok) throw SceneDataError(p.jsonPath(), "\"" + p.Get() + "\" is not " + what);
}

// Tests whether the parameter was set rather than its value, so an explicit level 0 is passed on
// as 0.
int LevelOr(const ActionParam<int>& p) { return p.isSet() ? p.Get() : CurrentLevel(); }

}  // namespace

void LevelManagerHookAction::Describe(ActionBuilder<LevelManagerHookAction>& b) {
  b.Category("Game services").Help("Calls a level hook of the level manager.");
  b.Param("operation", &LevelManagerHookAction::operation, "OnLevelLoaded, OnLevelStarted, OnLevelCompleted, OnLevelFailed, OnLevelRetry or ShowInterstitial");
  b.Param("level", &LevelManagerHookAction::level, "Level number passed; left out: the current level");
}

void LevelManagerHookAction::Check(const StateMachineComponent&) const {
  CheckConstant(operation, OneOf(operation.Get(), kLevelOperations), "a level hook (" + List(kLevelOperations) + ")");
}

void LevelManagerHookAction::OnEnter() {
  const std::string op = operation.Get();
  LevelManager* manager = LevelManager::Instance;
  if (!manager) {
    Log::Warning("LevelManagerHook: no LevelManager; " + op + " skipped", owner());
  } else {
    // Worked out for every operation, although ShowInterstitial does not use it.
    const int n = LevelOr(level);
    if (op == "OnLevelLoaded") manager->OnLevelLoaded(n);
    else if (op == "OnLevelStarted") manager->OnLevelStarted(n);
    else if (op == "OnLevelCompleted") manager->OnLevelCompleted(n);
    else if (op == "OnLevelFailed") manager->OnLevelFailed(n);
    else if (op == "OnLevelRetry") manager->OnLevelRetry(n);
    else if (op == "ShowInterstitial") manager->ShowInterstitial();
    else Log::Error("LevelManagerHook: unknown operation \"" + op + "\"", owner());
  }
  // Reached from each branch, so a missing manager or an unknown name does not leave the action
  // unfinished.
  Finish();
}

void ShowInterstitialAdAction::Describe(ActionBuilder<ShowInterstitialAdAction>& b) {
  b.Category("Game services").Help("Asks the ad manager for an interstitial (shown only when the ad rules allow).");
  b.Param("decreaseLevel", &ShowInterstitialAdAction::decreaseLevel, "Report the impression one level lower");
}

void ShowInterstitialAdAction::OnEnter() {
  if (AdManager::Instance) AdManager::Instance->ShowInterstitial(decreaseLevel.Get());
  else Log::Warning("ShowInterstitialAd: no AdManager; skipped", owner());
  Finish();
}

void ShowRewardedAdAction::Describe(ActionBuilder<ShowRewardedAdAction>& b) {
  b.Category("Game services").Help("Starts a rewarded video; its end is broadcast as Rewarded_Ad_Completed, _Skipped or _Failed.");
  b.Param("type", &ShowRewardedAdAction::type, "rw_claimx, rw_special, rw_vip, rw_learn_it or rw_secondchance");
  b.Param("decreaseEventLevel", &ShowRewardedAdAction::decreaseEventLevel, "Report the video's events one level lower");
  b.Param("started", &ShowRewardedAdAction::started, "Stores whether a video was started");
  b.Param("notShownEvent", &ShowRewardedAdAction::notShownEvent, "Event sent to this machine when no video started");
}

void ShowRewardedAdAction::Check(const StateMachineComponent&) const {
  CheckConstant(type, RewardedTypeFromName(type.Get()).has_value(), "a rewarded ad type");
}

void ShowRewardedAdAction::OnEnter() {
  bool shown = false;
  // Resolved again here because a variable's text may have changed since load. An unknown type is
  // reported before a missing manager, and both leave shown false.
  const std::optional<RewardedAdsType> t = RewardedTypeFromName(type.Get());
  if (!t) Log::Error("ShowRewardedAd: \"" + type.Get() + "\" is not a rewarded ad type", owner());
  else if (!AdManager::Instance) Log::Warning("ShowRewardedAd: no AdManager; no video", owner());
  else shown = AdManager::Instance->ShowRewarded(*t, decreaseEventLevel.Get());
  // Written on the failure paths too, so the variable does not keep a true from an earlier run.
  started.Set(shown);
  // The text is copied before Finish, so sending the event afterwards does not read a parameter of
  // an action that has already ended.
  const std::string event = notShownEvent.Get();
  Finish();
  // An empty event name means the scene wants no notice, and started is then the only sign that no
  // video ran.
  if (!shown && !event.empty() && machine()) machine()->SendEvent(event);
}

void ShowHideBannerAction::Describe(ActionBuilder<ShowHideBannerAction>& b) {
  b.Category("Game services").Help("Shows or hides the banner; setShow also records the wish.");
  b.Param("show", &ShowHideBannerAction::show);
  b.Param("setShow", &ShowHideBannerAction::setShow);
}

void ShowHideBannerAction::OnEnter() {
  // Without an ad manager the request is dropped silently, unlike in the interstitial and rewarded
  // actions.
  if (AdManager::Instance) AdManager::Instance->ShowHideBanner(show.Get(), setShow.Get());
  Finish();
}

void MoxaloEventAction::Describe(ActionBuilder<MoxaloEventAction>& b) {
  b.Category("Game services").Help("Reports a progress, reward or shop moment through the analytics event controller.");
  b.Param("operation", &MoxaloEventAction::operation, "The controller's operation, e.g. CompleteLevel or SkinPurchasedCustomEvent");
  b.Param("currentLevel", &MoxaloEventAction::currentLevel, "Level sent with the event; left out: the current level");
  b.Param("name", &MoxaloEventAction::name, "Boss level name or character name");
  b.Param("index", &MoxaloEventAction::index, "Special, senpai, skin or accessory index");
  b.Param("remainingMoney", &MoxaloEventAction::remainingMoney, "Money left after a purchase");
  b.Param("charIndex", &MoxaloEventAction::charIndex, "Character index text of a character unlock");
  b.Param("target", &MoxaloEventAction::target, "Object with the controller; left out: the first in the scene");
}

void MoxaloEventAction::Check(const StateMachineComponent&) const {
  CheckConstant(operation, OneOf(operation.Get(), kEventOperations),
                "an analytics event operation (" + List(kEventOperations) + ")");
}

void MoxaloEventAction::OnEnter() {
  MoxaloEventController* c = nullptr;
  // A given target is decisive: if it has no controller, the scene is not searched and the event
  // is not sent. The search runs only when target yields no object.
  if (GameObject* o = target.Get()) c = o->GetComponent<MoxaloEventController>();
  else if (Engine* e = Engine::Current()) c = e->scene().FindObjectOfType<MoxaloEventController>();
  const std::string op = operation.Get();
  if (!c) {
    Log::Warning("MoxaloEvent: no MoxaloEventController; " + op + " not sent", owner());
    Finish();
    return;
  }
  const int level = LevelOr(currentLevel);
  // Each branch reads just the parameters its operation needs and ignores the rest:
  // SkinPurchasedCustomEvent takes index and remainingMoney, while RetryLevel sends the level
  // alone.
  if (op == "StartLevel") c->StartLevel(level);
  else if (op == "CompleteLevel") c->CompleteLevel(level);
  else if (op == "FailLevel") c->FailLevel(level);
  else if (op == "StartBossLevel") c->StartBossLevel(level, name.Get());
  else if (op == "FailBossLevel") c->FailBossLevel(level, name.Get());
  else if (op == "CompleteBossLevel") c->CompleteBossLevel(level, name.Get());
  else if (op == "RetryLevel") c->RetryLevel(level);
  else if (op == "Claimx3") c->Claimx3(level);
  else if (op == "GetProtect") c->GetProtect(level);
  else if (op == "SpecialMoveCustomEvent") c->SpecialMoveCustomEvent(level, index.Get());
  else if (op == "SenpaiCustomEvent") c->SenpaiCustomEvent(level, index.Get());
  else if (op == "SkinPurchasedCustomEvent") c->SkinPurchasedCustomEvent(level, index.Get(), remainingMoney.Get());
  else if (op == "AccessoryPurchasedCustomEvent") c->AccessoryPurchasedCustomEvent(level, index.Get(), remainingMoney.Get());
  else if (op == "SkinSelectedCustomEvent") c->SkinSelectedCustomEvent(level, index.Get());
  else if (op == "AccessorySelectedCustomEvent") c->AccessorySelectedCustomEvent(level, index.Get());
  else if (op == "CharacterUnlockCustomEvent") c->CharacterUnlockCustomEvent(level, charIndex.Get(), name.Get());
  else Log::Error("MoxaloEvent: unknown operation \"" + op + "\"", owner());
  Finish();
}

// A new action type in this file needs its own line here to be added to the registry.
void RegisterServiceActions() {
  ActionRegistry::Add<LevelManagerHookAction>();
  ActionRegistry::Add<ShowInterstitialAdAction>();
  ActionRegistry::Add<ShowRewardedAdAction>();
  ActionRegistry::Add<ShowHideBannerAction>();
  ActionRegistry::Add<MoxaloEventAction>();
}

}  // namespace StudioBrisko
