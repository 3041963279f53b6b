/*
 * Drives the analytics, level and ad actions from JSON state machines, the way level data uses
 * them. An event such as PLAYER_DEAD moves the flow to a state whose actions run in order; they
 * report analytics to the memory sink and may ask for an ad, whose broadcast then picks the next
 * state. Configuration has to be stored before the level is loaded and frames are run, because ads
 * need some frames to become ready and to finish.
 */
#include <gtest/gtest.h>

#include "ServiceTestSupport.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"
#include "services/AdManager.h"
#include "services/MoxaloEventController.h"

namespace {

// A level's flow as scene data: start, win, or lose with a second-chance video.
const char* kLevel = R"({"objects": [
  {"name": "Ads", "components": [{"type": "AdManager"}]},
  {"name": "Analytics", "components": [{"type": "MoxaloEventController"}]},
  {"name": "LevelFlow", "components": [{"type": "StateMachineComponent", "machineName": "Level",
    "variables": {"level": {"type": "int", "value": 4}, "adStarted": {"type": "bool", "value": false}},
    "states": [
      {"name": "Play", "actions": [
         {"action": "LevelManagerHook", "operation": "OnLevelStarted", "level": {"var": "level"}},
         {"action": "MoxaloEvent", "operation": "StartLevel"}],
       "transitions": {"ENEMY_DEAD": "Won", "PLAYER_DEAD": "Lost"}},
      {"name": "Won", "actions": [
         {"action": "MoxaloEvent", "operation": "CompleteLevel", "currentLevel": {"var": "level"}},
         {"action": "LevelManagerHook", "operation": "OnLevelCompleted"},
         {"action": "LevelManagerHook", "operation": "ShowInterstitial"}]},
      {"name": "Lost", "actions": [
         {"action": "MoxaloEvent", "operation": "FailLevel"},
         {"action": "ShowRewardedAd", "type": "rw_secondchance", "started": {"var": "adStarted"}, "notShownEvent": "NO_AD"}],
       "transitions": {"Rewarded_Ad_Completed": "Revived", "Rewarded_Ad_Skipped": "Retry",
                       "Rewarded_Ad_Failed": "Retry", "NO_AD": "Retry"}},
      {"name": "Revived", "actions": []},
      {"name": "Retry", "actions": [{"action": "MoxaloEvent", "operation": "RetryLevel"}]}
    ]}]}
]})";

class ServiceActionsTest : public servicetest::ServiceScene {
 protected:
  // Loads the shared level and runs one frame, after which the flow is in Play and has reported
  // its start. Play calls OnLevelStarted before StartLevel, so level 4 is already current when the
  // first event is recorded. The result can be null if the object or its machine isn't found, so a
  // caller should check it before use.
  StateMachineComponent* Load() {
    engine.LoadLevelData(Json::parse(kLevel), "level.json");
    engine.RunFrame();
    return StateMachineComponent::Find(engine.scene().Find("LevelFlow"));
  }
};

// With no remote values stored, no video is shown, so ShowRewardedAd sends NO_AD while Lost is
// being entered. The single SendEvent therefore goes Play, Lost, Retry before it returns:
// FailLevel reports level_failed, then RetryLevel reports retry_button_tapped. No frame has to run
// in between.
TEST_F(ServiceActionsTest, EmptyStoreLevelLostGoesStraightToRetry) {
  StateMachineComponent* flow = Load();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->ActiveStateName(), "Play");
  EXPECT_EQ(levels->Level, 4);
  flow->SendEvent("PLAYER_DEAD");
  EXPECT_EQ(flow->ActiveStateName(), "Retry");
  EXPECT_FALSE(flow->GetBool("adStarted", true));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"level_started", "level_failed", "retry_button_tapped"}));
  for (const auto& r : sink->records) EXPECT_EQ(r.level, 4) << r.event;
  EXPECT_TRUE(broadcasts.empty());
}

TEST_F(ServiceActionsTest, SecondChanceVideoRevives) {
  RemoteConfig::GetInstance().variables["show_ads"] = "true";
  StateMachineComponent* flow = Load();
  // Gives the ad network 0.15 s to get a rewarded video ready; the event below must come after
  // that for the video to start.
  engine.RunFrames(3, 0.05f);
  flow->SendEvent("PLAYER_DEAD");
  EXPECT_EQ(flow->ActiveStateName(), "Lost");
  EXPECT_TRUE(flow->GetBool("adStarted"));
  // The flow waits in Lost while the video plays. Rewarded_Ad_Showing has no transition there, so
  // it changes nothing, and Rewarded_Ad_Completed then leads to Revived.
  engine.RunFrames(4, 0.05f);
  EXPECT_EQ(flow->ActiveStateName(), "Revived");
  EXPECT_EQ(broadcasts, (std::vector<std::string>{"Rewarded_Ad_Showing", "Rewarded_Ad_Completed"}));
  EXPECT_EQ(EventNames(),
            (std::vector<std::string>{"level_started", "level_failed", "rw_ad_impression", "rw_ad_completed"}));
}

TEST_F(ServiceActionsTest, SkippedVideoRetries) {
  services::AdNetworkConfig config;
  config.rewardedOutcomes = {StudioBrisko::BKRewardedAdResult::Skipped};
  // Set before Load so that the outcome is in place when the video plays. Skipped takes the same
  // transition target as a failed or missing ad: Retry.
  services::SetAdNetworkConfig(config);
  RemoteConfig::GetInstance().variables["show_ads"] = "true";
  StateMachineComponent* flow = Load();
  engine.RunFrames(3, 0.05f);
  flow->SendEvent("PLAYER_DEAD");
  engine.RunFrames(4, 0.05f);
  EXPECT_EQ(flow->ActiveStateName(), "Retry");
  EXPECT_EQ(CountEvent("rw_ad_skipped"), 1);
}

TEST_F(ServiceActionsTest, WonLevelReportsAndAsksForAnInterstitial) {
  RemoteConfig::GetInstance().variables["show_ads"] = "true";
  StateMachineComponent* flow = Load();
  engine.RunFrames(700, 0.05f);  // 35 s: past the first ad interval
  flow->SendEvent("ENEMY_DEAD");
  EXPECT_EQ(flow->ActiveStateName(), "Won");
  // The order follows the action list of Won: CompleteLevel reports first, and the interstitial is
  // requested last, after OnLevelCompleted. The impression still carries level 4.
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"level_started", "level_completed", "int_ad_impression"}));
  EXPECT_EQ(LastEvent("int_ad_impression")->level, 4);
}

TEST_F(ServiceActionsTest, UnknownNamesAreLoadErrors) {
  struct Case {
    const char* action;
    const char* pathPart;
  };
  const Case cases[] = {
      {R"({"action": "LevelManagerHook", "operation": "OnLevelWon"})", "operation"},
      {R"({"action": "MoxaloEvent", "operation": "BuySkin"})", "operation"},
      {R"({"action": "ShowRewardedAd", "type": "rw_double"})", "type"},
  };
  for (const Case& c : cases) {
    // Wraps the one faulty action in an otherwise complete scene. The closing brackets appended
    // after it end, in turn, the actions, state, states, component, components, object, objects
    // and document.
    const std::string doc = std::string(R"({"objects": [{"name": "M", "components": [{"type": "StateMachineComponent",
        "states": [{"name": "S", "actions": [)") + c.action + "]}]}]}]}";
    try {
      engine.LoadLevelData(Json::parse(doc), "bad.json");
      // Reached only if loading accepted the unknown name, so a missing exception fails the test
      // instead of passing unnoticed.
      ADD_FAILURE() << c.action;
    } catch (const SceneLoadError& e) {
      // The path must lead to the offending field, not just to the action, so that whoever edits
      // the data can find the entry.
      EXPECT_NE(e.jsonPath().find(c.pathPart), std::string::npos) << e.what();
      EXPECT_NE(e.reason().find("is not"), std::string::npos) << e.what();
    }
  }
}

TEST_F(ServiceActionsTest, MultiArgumentEventsFromData) {
  engine.scene().CreateObject("Analytics")->AddComponent<StudioBrisko::MoxaloEventController>();
  GameObject* o = engine.scene().CreateObject("Shop");
  auto* m = o->AddComponent<StateMachineComponent>();
  m->LoadDefinition(Json::parse(R"({"states": [{"name": "Buy", "actions": [
      {"action": "MoxaloEvent", "operation": "SkinPurchasedCustomEvent", "currentLevel": 9, "index": 2, "remainingMoney": 150},
      {"action": "MoxaloEvent", "operation": "CharacterUnlockCustomEvent", "currentLevel": 9, "charIndex": "3", "name": "Ken"},
      {"action": "MoxaloEvent", "operation": "StartBossLevel", "name": "Oni"}]}]})"));
  // Set after the definition is loaded, yet the boss event below carries 12: an omitted level is
  // looked up when the action runs, not when the data is parsed.
  levels->Level = 12;
  engine.RunFrame();
  // Stops the test here on a wrong count, since the lines below index the records directly.
  ASSERT_EQ(sink->records.size(), 3u);
  EXPECT_EQ(sink->records[0].params.intVals.at("remaining_money"), 150);
  EXPECT_EQ(sink->records[1].params.stringVals.at("char_name"), "Ken");
  EXPECT_EQ(sink->records[2].event, "level_completed");
  EXPECT_EQ(sink->records[2].level, 12) << "left out: the current level";
}

}  // namespace
