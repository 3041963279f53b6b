// The ad manager, the mediation manager and the review controller of the shipped
// fight levels live for the whole run: a reloaded level keeps them, and the
// banner shows in every scene's banner area.
#include <gtest/gtest.h>

#include "app/runner/FightRunner.h"
#include "engine/Engine.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"
#include "services/AdManager.h"
#include "services/AdNetwork.h"
#include "services/InAppReviewController.h"
#include "services/RemoteConfig.h"
#include "services/StoreReviewService.h"

namespace {

using StudioBrisko::AdManager;
using StudioBrisko::BKAdvertisementManager;
using StudioBrisko::InAppReviewController;

class AdLifecycle : public ::testing::TestWithParam<const char*> {
 protected:
  // Each test's engine starts with default services: nothing to reset.
  void SetUp() override { RegisterGameTypes(); }

  void Reload() {
    const int loads = engine.levelLoadCount();
    engine.RequestReload();
    engine.RunFrame(1.0f / 60.0f);
    ASSERT_EQ(engine.levelLoadCount(), loads + 1);
  }
  // The banner area of the scene now loaded (not one kept from an earlier scene).
  GameObject* SceneBannerArea() { return engine.scene().Find("/LevelServices/BannerArea"); }

  Engine engine;
};

TEST_P(AdLifecycle, ServicesOutliveReloadsAndTheBannerShowsInEachScene) {
  RemoteConfig::GetInstance().variables["show_ads"] = "true";
  RemoteConfig::GetInstance().variables["is_banner_active"] = "true";
  engine.LoadLevel(Resources::Path(std::string("levels/") + GetParam()));
  engine.RunGameSeconds(2.0);

  AdManager* ads = AdManager::Instance;
  InAppReviewController* review = InAppReviewController::Instance;
  BKAdvertisementManager* mediation = BKAdvertisementManager::Existing();
  ASSERT_TRUE(ads && review && mediation);
  ASSERT_TRUE(review->reviewInfo().has_value()) << "the store was asked for a review ticket at start";
  const int64_t ticket = review->reviewInfo()->ticket;
  ASSERT_NE(SceneBannerArea(), nullptr);
  EXPECT_TRUE(mediation->bannerVisible());
  EXPECT_TRUE(SceneBannerArea()->activeSelf());

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("reload " + std::to_string(i + 1));
    Reload();
    engine.RunGameSeconds(1.5);
    EXPECT_EQ(AdManager::Instance, ads);
    EXPECT_EQ(InAppReviewController::Instance, review);
    EXPECT_EQ(BKAdvertisementManager::Existing(), mediation);
    EXPECT_EQ(engine.scene().FindObjectsOfType<AdManager>().size(), 1u);
    EXPECT_EQ(engine.scene().FindObjectsOfType<InAppReviewController>().size(), 1u);
    // The kept controller was not made again, so it still holds its first ticket.
    ASSERT_TRUE(review->reviewInfo().has_value());
    EXPECT_EQ(review->reviewInfo()->ticket, ticket);
    GameObject* area = SceneBannerArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(ads->BannerArea, area);
    EXPECT_EQ(review->RateUsPanel, engine.scene().Find("/LevelServices/RateUsPanel"));
    EXPECT_TRUE(mediation->bannerVisible());
    EXPECT_TRUE(area->activeSelf());
  }
  // The banner still answers the scenes' wish after the reloads.
  ads->ShowHideBanner(false, true);
  EXPECT_FALSE(SceneBannerArea()->activeSelf());
  EXPECT_FALSE(mediation->bannerVisible());
}

// With the master switch off when the manager is made, turning it on later in
// the run starts nothing, reloads included.
TEST_P(AdLifecycle, MasterSwitchIsReadOnceForTheRun) {
  engine.LoadLevel(Resources::Path(std::string("levels/") + GetParam()));
  engine.RunGameSeconds(0.5);
  RemoteConfig::GetInstance().variables["show_ads"] = "true";
  RemoteConfig::GetInstance().variables["is_banner_active"] = "true";
  Reload();
  engine.RunGameSeconds(2.0);
  EXPECT_EQ(BKAdvertisementManager::Existing(), nullptr);
  ASSERT_NE(AdManager::Instance, nullptr);
  EXPECT_FALSE(AdManager::Instance->mBannerLoaded);
  EXPECT_FALSE(SceneBannerArea()->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(FightLevels, AdLifecycle, ::testing::Values("arena.json", "boss.json", "weapons.json"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
