/*
 * Runs the level hooks of LevelManager and the delayed actions of CoroutineHelper in a live scene.
 * A level number given to a hook can lead to an attribution token in the sink, to the rating
 * prompt, or to a warning when a service is absent. The reload test shows that the first service
 * components survive and later copies go away. The last tests fix the rules of delayed actions:
 * the frame they run in, the clock they count, and their end together with their holder.
 */
#include <gtest/gtest.h>

#include "ServiceTestSupport.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "services/AdjustEvents.h"
#include "services/CoroutineHelper.h"
#include "services/InAppReviewController.h"
#include "services/LevelManager.h"
#include "engine/Module.h"
#include "engine/Prelude.h"
#include "services/Module.h"

// Makes engine and service components known by type name, as the scene document in the reload test
// needs. It stands outside the unnamed namespace and so can be linked from other source files.
void RegisterTestTypes() {
  RegisterEngineTypes();
  RegisterServicesTypes();
}

namespace {

using StudioBrisko::AdjustEvents;
using StudioBrisko::CoroutineHelper;
using StudioBrisko::InAppReviewController;
using StudioBrisko::LevelManager;

class LevelFlowTest : public servicetest::ServiceScene {};

TEST_F(LevelFlowTest, SingletonsPublishThemselves) {
  EXPECT_EQ(LevelManager::Instance, levels);
  EXPECT_EQ(CoroutineHelper::Instance, persistent->GetComponent<CoroutineHelper>());
  EXPECT_EQ(levels->Level, 0);
  EXPECT_TRUE(persistent->dontDestroyOnLoad());
}

TEST_F(LevelFlowTest, MilestonesAreTrackedAtTheFiveLevelsOnly) {
  // Levels 0 and 60 are multiples of ten too, but they bring no token.
  for (int level = 0; level <= 60; ++level) levels->OnLevelLoaded(level);
  EXPECT_EQ(sink->tokens, (std::vector<std::string>{"tok010", "tok020", "tok030", "tok040", "tok050"}));
  EXPECT_EQ(levels->Level, 60);
  sink->tokens.clear();
  // Loaded and started for the same level: the milestone goes out twice.
  levels->OnLevelLoaded(20);
  levels->OnLevelStarted(20);
  EXPECT_EQ(sink->tokens, (std::vector<std::string>{"tok020", "tok020"}));
  // Neither -10 nor 15 is a milestone, so the count stays at the two tokens from level 20, while
  // Level still follows the call.
  levels->OnLevelStarted(-10);
  levels->OnLevelStarted(15);
  EXPECT_EQ(levels->Level, 15);
  EXPECT_EQ(sink->tokens.size(), 2u);
  // Nothing else reaches analytics from these hooks.
  levels->OnLevelFailed(15);
  levels->OnLevelRetry(15);
  levels->OnLevelCompleted(15);
  EXPECT_TRUE(sink->records.empty());
}

TEST_F(LevelFlowTest, MissingMilestoneTokenIsLoggedNotSent) {
  services::ServiceSettings settings = servicetest::TestSettings();
  // Level 30 stays a milestone and just loses its token, so the lookup fails instead of being
  // skipped.
  settings.attributionTokens.erase(30);
  services::SetServiceSettings(settings);
  LogCapture log;
  AdjustEvents::SendAdjust(30);
  EXPECT_TRUE(sink->tokens.empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no attribution token for level 30"));
}

TEST_F(LevelFlowTest, AttributionLinesGoToTheAnalyticsFile) {
  const std::string path = ::testing::TempDir() + "ragbrawl_attribution_test.jsonl";
  std::string error;
  // Opening the file replaces the fixture's memory sink, so the token is written to disk.
  ASSERT_TRUE(services::OpenAnalyticsFile(path, &error)) << error;
  // Three frames of 0.5 s bring the real-time clock to 1.5, the time expected in the line.
  engine.RunFrames(3, 0.5f);
  levels->OnLevelStarted(10);
  services::SetAnalyticsSink(nullptr);  // closes the file
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  auto j = nlohmann::json::parse(line);
  EXPECT_EQ(j["attribution"], "tok010");
  EXPECT_DOUBLE_EQ(j["real_time"].get<double>(), 1.5);
  // One milestone gives one line, so a second read finds the end of the file.
  EXPECT_FALSE(std::getline(in, line));
  std::remove(path.c_str());
}

TEST_F(LevelFlowTest, RatingPromptOpensAfterTheFirstLevelOnly) {
  GameObject* panel = engine.scene().CreateObject("RateUs");
  panel->SetActive(false);
  GameObject* o = engine.scene().CreateObject("Review");
  auto* review = o->AddComponent<InAppReviewController>();
  review->RateUsPanel = panel;
  // Levels 2 and 0 come first, while the panel is still closed; after level 1 a wrong opening
  // could no longer be seen.
  levels->OnLevelCompleted(2);
  levels->OnLevelCompleted(0);
  EXPECT_FALSE(panel->activeSelf());
  levels->OnLevelCompleted(1);
  EXPECT_TRUE(panel->activeSelf());
}

TEST_F(LevelFlowTest, HooksWithoutTheirServicesWarnInsteadOfFailing) {
  LogCapture log;
  levels->ShowInterstitial();
  // Level 1 is used because it is the one that asks for the rating prompt and so needs the absent
  // controller.
  levels->OnLevelCompleted(1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no AdManager"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no InAppReviewController"));
}

TEST_F(LevelFlowTest, LevelSurvivesSceneReloads) {
  // A reload builds this document again, so each round brings a new set of service components that
  // must give way to the surviving ones.
  const Json doc = Json::parse(R"({"objects": [
    {"name": "Services", "components": [{"type": "MoxaloSdk"}, {"type": "LevelManager"}, {"type": "CoroutineHelper"}]},
    {"name": "Arena"}
  ]})");
  // The fixture's own service object plays the part of the first scene's.
  engine.LoadLevelData(doc, "arena.json");
  engine.RunFrame();
  levels->OnLevelStarted(3);
  // Two rounds show that copies do not pile up. Two frames per round leave time for the reload and
  // for the removal of the copies.
  for (int i = 0; i < 2; ++i) {
    engine.RequestReload();
    engine.RunFrame();
    engine.RunFrame();
  }
  EXPECT_EQ(LevelManager::Instance, levels);
  EXPECT_EQ(LevelManager::Instance->Level, 3);
  EXPECT_EQ(engine.scene().FindObjectsOfType<LevelManager>().size(), 1u) << "the reloaded copies went away";
  EXPECT_EQ(engine.scene().FindObjectsOfType<CoroutineHelper>().size(), 1u);
  EXPECT_EQ(engine.scene().FindObjectsOfType<MoxaloSdk>().size(), 1u);
  // Ordinary objects are part of the document and must be there after the reload.
  EXPECT_NE(engine.scene().Find("Arena"), nullptr);
}

// ---- delayed actions ----

class Holder : public Component {
  RB_COMPONENT(Holder)
};

class DelayedActionTest : public servicetest::ServiceScene {
 protected:
  Holder* MakeHolder() { return engine.scene().CreateObject("Holder")->AddComponent<Holder>(); }
};

TEST_F(DelayedActionTest, ZeroDelayRunsInALaterFrame) {
  Holder* h = MakeHolder();
  int runs = 0;
  long long ranIn = -1;
  // The action notes the frame it runs in, to be compared with the frame of the call.
  CoroutineHelper::DelayedAction(h, [&] { ++runs; ranIn = Time::frameCount(); }, 0.0f, false);
  EXPECT_EQ(runs, 0) << "never inside the call";
  const long long calledIn = Time::frameCount();
  engine.RunFrame();
  EXPECT_EQ(runs, 1);
  EXPECT_GT(ranIn, calledIn);
  // More frames show that the action does not repeat.
  engine.RunFrames(3);
  EXPECT_EQ(runs, 1);
  // An empty action is allowed and does nothing.
  CoroutineHelper::DelayedAction(h, nullptr, 0.0f, true);
  engine.RunFrames(2);
}

TEST_F(DelayedActionTest, RealTimeIgnoresSlowMotionGameTimeDoesNot) {
  Holder* h = MakeHolder();
  double realAt = -1, gameAt = -1;
  const double start = Time::realtimeAsDouble();
  // The last argument picks the clock: true counts real time, false counts game time.
  CoroutineHelper::DelayedAction(h, [&] { realAt = Time::realtimeAsDouble() - start; }, 1.0f, true);
  CoroutineHelper::DelayedAction(h, [&] { gameAt = Time::realtimeAsDouble() - start; }, 1.0f, false);
  Time::SetTimeScale(0.25f);
  // At a scale of 0.25, one second of game time takes 4 s of real time, so the run must last
  // longer than that for the second action to fire.
  engine.RunFrames(360, 1.0f / 60.0f);  // 6 s of real time, 1.5 s of game time
  Time::SetTimeScale(1.0f);
  // Actions fire on frame boundaries, hence the tolerances: 1.5 frames (0.025 s) here and 4.5
  // frames (0.075 s) for game time.
  EXPECT_NEAR(realAt, 1.0, 1.5 / 60.0);
  EXPECT_NEAR(gameAt, 4.0, 4.5 / 60.0);
}

TEST_F(DelayedActionTest, WaitEndsWithoutActionWhenTheHolderGoes) {
  Holder* deactivated = MakeHolder();
  Holder* destroyed = MakeHolder();
  Holder* kept = MakeHolder();
  // The weights show in the sum which actions ran: 100 is the kept holder alone, 111 would be all
  // three.
  int runs = 0;
  CoroutineHelper::DelayedAction(deactivated, [&] { runs += 1; }, 0.5f, false);
  CoroutineHelper::DelayedAction(destroyed, [&] { runs += 10; }, 0.5f, true);
  CoroutineHelper::DelayedAction(kept, [&] { runs += 100; }, 0.5f, false);
  // The waits are under way but not yet over when two of the holders are taken away.
  engine.RunFrames(5);
  deactivated->gameObject()->SetActive(false);
  Destroy(destroyed->gameObject());
  engine.RunFrames(30);
  EXPECT_EQ(runs, 100);
  deactivated->gameObject()->SetActive(true);
  engine.RunFrames(30);
  EXPECT_EQ(runs, 100) << "a cancelled wait does not come back";
}

}  // namespace
