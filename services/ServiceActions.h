// State-machine actions that reach the game services: the level hooks, the ad
// manager and the analytics event controller. They cover the operations that
// take more than one argument (calls by name take at most one) and find the
// services' singletons themselves, so level data needs no object paths for them.
//
//   {"action": "LevelManagerHook", "operation": "OnLevelStarted", "level": 3}
//       level left out: the current level number
//   {"action": "ShowInterstitialAd", "decreaseLevel": false}
//   {"action": "ShowRewardedAd", "type": "rw_secondchance", "decreaseEventLevel": false,
//    "started": {"var": "adStarted"}, "notShownEvent": "NO_AD"}
//   {"action": "ShowHideBanner", "show": true, "setShow": true}
//   {"action": "MoxaloEvent", "operation": "SkinPurchasedCustomEvent", "currentLevel": {"var": "level"},
//    "index": 2, "remainingMoney": 150}
//       currentLevel left out: the current level number; "name" carries the boss
//       level name or the character name, "charIndex" the character index text.
#pragma once

#include <string>

#include "engine/StateMachine.h"
#include "engine/Prelude.h"

namespace StudioBrisko {

class LevelManagerHookAction : public StateMachineAction {
  RB_ACTION(LevelManagerHookAction, "LevelManagerHook")
 public:
  ActionParam<std::string> operation{std::string("OnLevelStarted")};
  ActionParam<int> level{0};
  static void Describe(ActionBuilder<LevelManagerHookAction>& b);
  void OnEnter() override;
  void Check(const StateMachineComponent& machine) const override;
};

class ShowInterstitialAdAction : public StateMachineAction {
  RB_ACTION(ShowInterstitialAdAction, "ShowInterstitialAd")
 public:
  ActionParam<bool> decreaseLevel{false};
  static void Describe(ActionBuilder<ShowInterstitialAdAction>& b);
  void OnEnter() override;
};

class ShowRewardedAdAction : public StateMachineAction {
  RB_ACTION(ShowRewardedAdAction, "ShowRewardedAd")
 public:
  ActionParam<std::string> type{std::string("rw_secondchance")};
  ActionParam<bool> decreaseEventLevel{false};
  ActionParam<bool> started{false};                 // stores whether a video started
  ActionParam<std::string> notShownEvent{std::string()};  // sent to this machine when none started
  static void Describe(ActionBuilder<ShowRewardedAdAction>& b);
  void OnEnter() override;
  void Check(const StateMachineComponent& machine) const override;
};

class ShowHideBannerAction : public StateMachineAction {
  RB_ACTION(ShowHideBannerAction, "ShowHideBanner")
 public:
  ActionParam<bool> show{true};
  ActionParam<bool> setShow{true};
  static void Describe(ActionBuilder<ShowHideBannerAction>& b);
  void OnEnter() override;
};

class MoxaloEventAction : public StateMachineAction {
  RB_ACTION(MoxaloEventAction, "MoxaloEvent")
 public:
  ActionParam<std::string> operation{std::string("StartLevel")};
  ActionParam<int> currentLevel{0};
  ActionParam<std::string> name{std::string()};
  ActionParam<int> index{0};
  ActionParam<int> remainingMoney{0};
  ActionParam<std::string> charIndex{std::string()};
  ActionParam<GameObject*> target;  // none: the first controller of the scene
  static void Describe(ActionBuilder<MoxaloEventAction>& b);
  void OnEnter() override;
  void Check(const StateMachineComponent& machine) const override;
};

void RegisterServiceActions();

}  // namespace StudioBrisko
