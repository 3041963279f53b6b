/*
 * Drives the ad manager through levels and simulated time against a configurable ad network, and
 * judges it by what comes out: analytics events in the sink, broadcasts to scenes, and the state
 * of the mediation manager and banner area. A typical test sets the network configuration and
 * remote values, creates the manager, starts a level, lets time pass and then asks for an ad. That
 * order matters, because a manager that wakes without show_ads never starts ads, while the other
 * rules are read afresh at each request. Remote values, the network configuration and the
 * mediation manager are reached through global access points rather than the fixture. The
 * remaining tests check the configuration parser, level reloads and ads that the player has to
 * close.
 */
#include <gtest/gtest.h>

#include "ServiceTestSupport.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"
#include "services/AdManager.h"
#include "services/AdNetwork.h"

namespace {

using StudioBrisko::AdManager;
using StudioBrisko::BKAdvertisementManager;
using StudioBrisko::BKRewardedAdResult;
using StudioBrisko::RewardedAdsType;

// Adds the manager and its banner area to the shared service scene, which supplies the engine,
// levels, sink and broadcasts used below.
class AdManagerTest : public servicetest::ServiceScene {
 protected:
  // The level scene's ad manager, with its banner area.
  AdManager* MakeAdManager() {
    GameObject* o = engine.scene().CreateObject("Ads");
    bannerArea = engine.scene().CreateObject("BannerArea");
    // Starts hidden, so finding it active later proves that a banner switched it on.
    bannerArea->SetActive(false);
    // The area is wired before the manager wakes, as scene data would have it.
    ads = o->AddComponent<AdManager>();
    ads->BannerArea = bannerArea;
    return ads;
  }
  // Values are stored as text, numbers and booleans included, which is how a test can supply an
  // unreadable one.
  void Remote(const std::string& key, const std::string& value) { RemoteConfig::GetInstance().variables[key] = value; }
  // Looks the manager up without creating it, so null means that ads were never started.
  BKAdvertisementManager* Mediation() const { return BKAdvertisementManager::Existing(); }

  AdManager* ads = nullptr;
  GameObject* bannerArea = nullptr;
};

// Goes through the manager's entry points one after another with show_ads unset, including a focus
// change, and expects no trace from any of them.
TEST_F(AdManagerTest, EmptyStoreInitialisesLoadsAndShowsNothing) {
  Remote("is_banner_active", "true");  // banners alone do not switch ads on
  MakeAdManager();
  // Longer than the default 30 s wait, so the silence below cannot be put down to the interval
  // rule.
  RunSeconds(40);
  ads->ShowInterstitial(false);
  levels->ShowInterstitial();
  EXPECT_FALSE(ads->ShowRewarded(RewardedAdsType::rw_secondchance, false));
  ads->ShowHideBanner(true, true);
  ads->forceRefreshBanner(0);
  ads->OnApplicationFocus(false);
  ads->OnApplicationFocus(true);
  RunSeconds(2);
  EXPECT_EQ(Mediation(), nullptr) << "the mediation manager is never even created";
  EXPECT_FALSE(AdManager::bannerWanted());
  EXPECT_FALSE(ads->mBannerLoaded);
  EXPECT_FALSE(bannerArea->activeSelf());
  EXPECT_FALSE(ads->IsRewardedReady());
  EXPECT_TRUE(sink->records.empty());
  EXPECT_TRUE(broadcasts.empty());
  EXPECT_EQ(AdManager::Instance, ads);
}

TEST_F(AdManagerTest, DefaultRulesWaitThirtySecondsAndShowOnePerLevel) {
  Remote("show_ads", "true");
  MakeAdManager();   // first enabled while Level is still 0
  levels->OnLevelStarted(1);
  ASSERT_NE(Mediation(), nullptr);
  EXPECT_TRUE(AdManager::bannerWanted());

  // Ready within a few frames, but the first 30 s of real time are kept free.
  RunSeconds(29.5);
  // Confirms an ad is loaded, so the missing impression just after can only come from the time
  // rule.
  ASSERT_TRUE(Mediation()->isInterstitialReady());
  levels->ShowInterstitial();
  EXPECT_EQ(CountEvent("int_ad_impression"), 0);
  // 29.5 + 0.55 = 30.05 s, and the wait has to be exceeded, not merely reached.
  RunSeconds(0.55);  // now just past 30 s
  levels->ShowInterstitial();
  ASSERT_EQ(CountEvent("int_ad_impression"), 1);
  EXPECT_EQ(LastEvent("int_ad_impression")->level, 1);
  // No frame has run since the show, and the remembered level is still 0, the level at which the
  // manager was enabled.
  EXPECT_EQ(ads->lastInterstitialLevel(), 0);
  
  // Same level, long after: still only one.
  RunSeconds(40);
  levels->ShowInterstitial();
  EXPECT_EQ(CountEvent("int_ad_impression"), 1);

  // Next level, but the interval counts from when the interstitial was shown.
  levels->OnLevelStarted(2);
  // True reports the level before the current one: 2 becomes 1 in the event. It changes only the
  // reported number; the rules still let the ad through for level 2.
  ads->ShowInterstitial(true);
  ASSERT_EQ(CountEvent("int_ad_impression"), 2);
  EXPECT_EQ(LastEvent("int_ad_impression")->level, 1) << "decreased level";
  levels->OnLevelStarted(3);
  RunSeconds(10);
  // Level 3 is new, so the level rule is met and only the 10 s gap can refuse. After 21 s more the
  // gap is 31 s and the same call succeeds.
  ads->ShowInterstitial(false);
  EXPECT_EQ(CountEvent("int_ad_impression"), 2) << "only 10 s since the last one";
  RunSeconds(21);
  ads->ShowInterstitial(false);
  EXPECT_EQ(CountEvent("int_ad_impression"), 3);
  EXPECT_EQ(LastEvent("int_ad_impression")->level, 3);
}

// The start level is itself excluded: with 3, levels 1 to 3 show nothing and level 4 is the first
// to get an ad.
TEST_F(AdManagerTest, StartLevelHoldsInterstitialsBack) {
  Remote("show_ads", "true");
  Remote("interstitial_start_level", "3");
  MakeAdManager();
  // Uses up the 30 s wait beforehand, leaving the start level as the only rule that can refuse.
  RunSeconds(31);
  for (int level = 1; level <= 3; ++level) {
    levels->OnLevelStarted(level);
    levels->ShowInterstitial();
    EXPECT_EQ(CountEvent("int_ad_impression"), 0) << "level " << level;
  }
  levels->OnLevelStarted(4);
  levels->ShowInterstitial();
  ASSERT_EQ(CountEvent("int_ad_impression"), 1);
  EXPECT_EQ(LastEvent("int_ad_impression")->level, 4);
}

// One manager lives through all the changes, so each new result shows that the value was read
// again and not kept from the start. The steps relax one rule at a time so that each refusal has a
// single cause.
TEST_F(AdManagerTest, RulesAreReadAtEachDecision) {
  Remote("show_ads", "true");
  Remote("ad_level_interval", "2");
  MakeAdManager();
  levels->OnLevelStarted(1);
  RunSeconds(31);
  levels->ShowInterstitial();
  EXPECT_EQ(CountEvent("int_ad_impression"), 0) << "one level since the start is below 2";
  // The level rule now passes (1 is not below 1), which leaves the raised time interval as the
  // only obstacle.
  Remote("ad_level_interval", "1");
  Remote("ad_interval", "45");
  levels->ShowInterstitial();
  EXPECT_EQ(CountEvent("int_ad_impression"), 0) << "31 s is not more than 45";
  Remote("ad_interval", "not a number");  // unreadable: the default 30
  levels->ShowInterstitial();
  EXPECT_EQ(CountEvent("int_ad_impression"), 1);
  // Switching ads off stops every operation at once.
  levels->OnLevelStarted(2);
  // A new level and another 31 s satisfy both rules again, so the refusals below come from
  // show_ads alone.
  RunSeconds(31);
  Remote("show_ads", "false");
  levels->ShowInterstitial();
  EXPECT_FALSE(ads->ShowRewarded(RewardedAdsType::rw_claimx, false));
  EXPECT_EQ(CountEvent("int_ad_impression"), 1);
  EXPECT_TRUE(broadcasts.empty());
}

// The counterpart to reading rules at each decision: whether ads start at all is settled when the
// manager wakes. Setting show_ads afterwards, even with the wait over and a level begun, creates
// no mediation manager.
TEST_F(AdManagerTest, ShowAdsTurnedOnLaterCannotStartAds) {
  MakeAdManager();
  Remote("show_ads", "true");
  RunSeconds(31);
  levels->OnLevelStarted(1);
  levels->ShowInterstitial();
  EXPECT_FALSE(ads->ShowRewarded(RewardedAdsType::rw_vip, false));
  EXPECT_EQ(Mediation(), nullptr);
  EXPECT_TRUE(sink->records.empty());
}

TEST_F(AdManagerTest, FinishedRewardedVideoDelaysTheNextInterstitial) {
  Remote("show_ads", "true");
  MakeAdManager();
  levels->OnLevelStarted(5);
  RunSeconds(31);
  ASSERT_TRUE(ads->IsRewardedReady());
  ASSERT_TRUE(ads->ShowRewarded(RewardedAdsType::rw_secondchance, false));
  // The showing broadcast goes out within the ShowRewarded call itself. The outcome follows only
  // once frames have run.
  EXPECT_EQ(broadcasts, std::vector<std::string>{"Rewarded_Ad_Showing"});
  EXPECT_EQ(ads->lastRewardedType(), RewardedAdsType::rw_secondchance);
  RunFrames(3);
  ASSERT_EQ(broadcasts.size(), 2u);
  EXPECT_EQ(broadcasts[1], "Rewarded_Ad_Completed");
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"rw_ad_impression", "rw_ad_completed"}));
  EXPECT_EQ(LastEvent("rw_ad_completed")->level, 5);

  // By now more than 30 s have passed since the start and no interstitial has been shown, so
  // without the video this one would appear. The finished video restarts the wait: 29 s is too
  // short, 29 + 1.5 = 30.5 s is enough.
  levels->ShowInterstitial();
  EXPECT_EQ(CountEvent("int_ad_impression"), 0) << "the video just finished";
  RunSeconds(29);
  levels->ShowInterstitial();
  EXPECT_EQ(CountEvent("int_ad_impression"), 0);
  RunSeconds(1.5);
  levels->ShowInterstitial();
  EXPECT_EQ(CountEvent("int_ad_impression"), 1);
}

// Each outcome has its own broadcast, but a failed video leaves no analytics event at all, not
// even an impression.
TEST_F(AdManagerTest, RewardedOutcomesReachScenesAndAnalytics) {
  struct Case {
    BKRewardedAdResult outcome;
    bool decrease;
    const char* broadcast;
    std::vector<std::string> events;
    int eventLevel;
  };
  // All cases run at level 7, so a decreased level is reported as 6. The 0 in the failed case is
  // never compared, because that case has no records.
  const Case cases[] = {
      {BKRewardedAdResult::Finished, true, "Rewarded_Ad_Completed", {"rw_ad_impression", "rw_ad_completed"}, 6},
      {BKRewardedAdResult::Skipped, false, "Rewarded_Ad_Skipped", {"rw_ad_impression", "rw_ad_skipped"}, 7},
      {BKRewardedAdResult::Skipped, true, "Rewarded_Ad_Skipped", {"rw_ad_impression", "rw_ad_skipped"}, 6},
      {BKRewardedAdResult::Failed, false, "Rewarded_Ad_Failed", {}, 0},
  };
  Remote("show_ads", "true");
  MakeAdManager();
  levels->OnLevelStarted(7);
  RunFrames(5);
  for (const Case& c : cases) {
    // A fresh configuration with a single outcome, set while the manager is running; the video
    // requested next already follows it.
    services::AdNetworkConfig config;
    config.rewardedOutcomes = {c.outcome};
    services::SetAdNetworkConfig(config);
    // The same manager serves every case, so records and broadcasts are emptied to keep one case
    // out of the next one's comparison.
    sink->records.clear();
    broadcasts.clear();
    RunFrames(3);  // the next video loads
    ASSERT_TRUE(ads->ShowRewarded(RewardedAdsType::rw_special, c.decrease)) << c.broadcast;
    RunFrames(4);
    EXPECT_EQ(broadcasts, (std::vector<std::string>{"Rewarded_Ad_Showing", c.broadcast}));
    EXPECT_EQ(EventNames(), c.events) << c.broadcast;
    for (const auto& r : sink->records) EXPECT_EQ(r.level, c.eventLevel) << r.event;
  }
}

// Nothing was shown, so scenes hear nothing. The false return is all a caller gets, and code that
// waits for a broadcast has to check it first.
TEST_F(AdManagerTest, NoRewardedVideoMeansNoBroadcast) {
  services::AdNetworkConfig config;
  config.rewardedAvailable = 0;
  services::SetAdNetworkConfig(config);
  Remote("show_ads", "true");
  MakeAdManager();
  RunSeconds(5);
  EXPECT_FALSE(ads->IsRewardedReady());
  EXPECT_FALSE(ads->ShowRewarded(RewardedAdsType::rw_claimx, false));
  RunFrames(3);
  EXPECT_TRUE(broadcasts.empty());
  EXPECT_TRUE(sink->records.empty());
}

// Walks one banner through everything that hides it. The wish for a banner is kept apart from
// whether it is visible: interstitials, videos and lost focus only hide it, and it returns as long
// as the wish stands.
TEST_F(AdManagerTest, BannerFollowsInterstitialsVideosAndFocus) {
  Remote("show_ads", "true");
  Remote("is_banner_active", "true");
  MakeAdManager();
  levels->OnLevelStarted(1);
  RunFrames(2);  // the SDK is ready; the banner waits 1 s of game time
  EXPECT_FALSE(ads->mBannerLoaded);
  RunSeconds(1.1);
  EXPECT_TRUE(ads->mBannerLoaded);
  RunFrames(2);
  EXPECT_TRUE(bannerArea->activeSelf());
  EXPECT_TRUE(Mediation()->bannerVisible());

  // Together with the time already run this passes 30 s, so the interstitial is allowed.
  RunSeconds(30);
  levels->ShowInterstitial();
  ASSERT_EQ(CountEvent("int_ad_impression"), 1);
  EXPECT_FALSE(bannerArea->activeSelf()) << "hidden while the interstitial shows";
  EXPECT_FALSE(Mediation()->bannerVisible());
  EXPECT_TRUE(AdManager::bannerWanted()) << "the wish stays";
  RunFrames(2);
  EXPECT_TRUE(bannerArea->activeSelf()) << "back once the interstitial was shown";
  EXPECT_TRUE(Mediation()->bannerVisible());

  engine.SetFocus(false);
  RunFrames(1);
  EXPECT_FALSE(Mediation()->bannerVisible());
  engine.SetFocus(true);
  RunFrames(1);
  EXPECT_TRUE(Mediation()->bannerVisible());

  ASSERT_TRUE(ads->ShowRewarded(RewardedAdsType::rw_claimx, false));
  EXPECT_FALSE(bannerArea->activeSelf());
  RunFrames(4);
  EXPECT_TRUE(bannerArea->activeSelf()) << "the banner returns after the video";
  EXPECT_TRUE(Mediation()->bannerVisible());

  // Unlike the earlier hiding, this withdraws the wish itself, so regaining focus has nothing to
  // restore.
  ads->ShowHideBanner(false, true);
  EXPECT_FALSE(AdManager::bannerWanted());
  EXPECT_FALSE(bannerArea->activeSelf());
  engine.SetFocus(false);
  engine.SetFocus(true);
  RunFrames(1);
  EXPECT_FALSE(Mediation()->bannerVisible()) << "not wanted: focus does not bring it back";
}

TEST_F(AdManagerTest, InactiveBannersAreNeverLoaded) {
  // The statistics are not tied to one manager, so the test compares against a starting count
  // instead of expecting zero.
  const int64_t loadedBefore = services::GetAdNetworkStats().bannersLoaded;
  Remote("show_ads", "true");
  MakeAdManager();
  RunSeconds(3);
  EXPECT_FALSE(ads->mBannerLoaded);
  // Turned off first, so that the true seen after the next call is known to come from that call.
  ads->ShowHideBanner(false, true);
  EXPECT_FALSE(AdManager::bannerWanted());
  ads->ShowHideBanner(true, true);
  EXPECT_TRUE(AdManager::bannerWanted()) << "the wish is recorded";
  // With is_banner_active unset, recording the wish loads and shows nothing, although the
  // mediation manager exists.
  EXPECT_FALSE(bannerArea->activeSelf());
  EXPECT_FALSE(Mediation()->bannerLoaded());
  EXPECT_EQ(services::GetAdNetworkStats().bannersLoaded, loadedBefore);
}

TEST_F(AdManagerTest, TapsAreReportedWithTheirLevels) {
  services::AdNetworkConfig config;
  // Set before the manager is made, so the first banner already gets its tap.
  config.tapBanner = config.tapInterstitial = config.tapRewarded = true;
  services::SetAdNetworkConfig(config);
  Remote("show_ads", "true");
  Remote("is_banner_active", "true");
  MakeAdManager();
  levels->OnLevelStarted(4);
  RunSeconds(31);
  ASSERT_EQ(CountEvent("banner_ad_tapped"), 1);
  EXPECT_EQ(LastEvent("banner_ad_tapped")->level, 4);
  levels->ShowInterstitial();
  RunFrames(2);
  ASSERT_EQ(CountEvent("int_ad_tapped"), 1);
  EXPECT_EQ(LastEvent("int_ad_tapped")->level, 4);
  // True lowers the level here as well: at level 4 both the impression and the tap of this video
  // report 3, while the banner and interstitial taps report 4.
  ASSERT_TRUE(ads->ShowRewarded(RewardedAdsType::rw_learn_it, true));
  RunFrames(4);
  ASSERT_EQ(CountEvent("rw_ad_tapped"), 1);
  EXPECT_EQ(LastEvent("rw_ad_tapped")->level, 3);
  EXPECT_EQ(LastEvent("rw_ad_impression")->level, 3);
}

TEST_F(AdManagerTest, RefreshOfAnUnknownBannerPositionIsAnError) {
  Remote("show_ads", "true");
  MakeAdManager();
  LogCapture log;
  ads->forceRefreshBanner(3);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no banner ad unit at position 3"));
  ads->forceRefreshBanner(0);
  // Searches the same capture as before; the earlier error names position 3, so it cannot match
  // this text.
  EXPECT_FALSE(log.Contains(LogLevel::Error, "position 0"));
}

TEST_F(AdManagerTest, ProbableReadinessIsDeterministicPerSeed) {
  // Counts frames until an interstitial is ready. Each run has its own engine and sets the
  // configuration again, so the second run starts from the same state as the first.
  auto readyFrames = [this](uint64_t seed) {
    services::AdNetworkConfig config;
    // An attempt succeeds about three times in ten, and a failed one is retried after 0.1 s, two
    // frames at 0.05 s each. The number of frames therefore depends on the random sequence, which
    // the seed fixes.
    config.interstitialReady = 0.3;
    config.retrySeconds = 0.1;
    config.seed = seed;
    services::SetAdNetworkConfig(config);
    Engine local;
    RemoteConfig::GetInstance().variables["show_ads"] = "true";
    GameObject* o = local.scene().CreateObject("Ads");
    // MakeAdManager would use the fixture's engine, so the component is added by hand. The remote
    // value has to be set before this line, because the loop uses the mediation manager without a
    // null check.
    o->AddComponent<AdManager>();
    int frames = 0;
    // The cap turns an ad that never becomes ready into a failed comparison below instead of an
    // endless loop.
    while (!BKAdvertisementManager::Existing()->isInterstitialReady() && frames < 10000) {
      local.RunFrame(0.05f);
      ++frames;
    }
    return frames;
  };
  const int a = readyFrames(7);
  EXPECT_EQ(a, readyFrames(7));
  EXPECT_LT(a, 10000);
}

// The parser is strict: wrong types, values out of range, unknown names and empty outcome lists
// are all refused. The error names the field, with a "review." prefix for nested ones.
TEST(AdNetworkConfigTest, FileFieldsAreCheckedByName) {
  struct Case {
    const char* text;
    // Only a part of the message is required, so its wording can change as long as the field's
    // name stays in it.
    const char* errorPart;  // nullptr: accepted
  };
  // The second entry is parsed again by index further down, so new entries must go after it. The
  // misspelt "interstital_ready" is deliberate: a typing error has to be reported, not ignored.
  const Case cases[] = {
      {R"({})", nullptr},
      {R"({"interstitial_ready": 0.25, "rewarded_available": false, "rewarded_outcome": ["Skipped", "Finished"],
           "banner_height": 90, "tap_banner": true, "rewarded_seconds": 1.5, "seed": 3,
           "review": {"request_error": "NetworkError"}})", nullptr},
      {R"({"interstitial_ready": 2})", "interstitial_ready"},
      {R"({"interstitial_ready": "yes"})", "interstitial_ready"},
      {R"({"rewarded_outcome": "Won"})", "rewarded_outcome"},
      {R"({"rewarded_outcome": []})", "rewarded_outcome"},
      {R"({"banner_height": -1})", "banner_height"},
      {R"({"interstital_ready": true})", "interstital_ready: unknown field"},
      {R"({"review": {"request_error": "Nope"}})", "review.request_error"},
      {R"({"review": {"launch": "NoError"}})", "review.launch: unknown field"},
      {R"([1])", "not a JSON object"},
      {R"({"seed": -4})", "seed"},
  };
  for (const Case& c : cases) {
    services::AdNetworkConfig config;
    services::ReviewServiceConfig review;
    std::string error;
    bool ok = services::ParseAdNetworkConfig(c.text, &config, &review, &error);
    if (!c.errorPart) {
      EXPECT_TRUE(ok) << c.text << ": " << error;
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << ": " << error;
    }
  }
  services::AdNetworkConfig config;
  services::ReviewServiceConfig review;
  // The null shows that a caller who does not want the error text may leave it out.
  ASSERT_TRUE(services::ParseAdNetworkConfig(cases[1].text, &config, &review, nullptr));
  EXPECT_DOUBLE_EQ(config.interstitialReady, 0.25);
  // The text says false, and the parser stores it as the number 0; a fraction such as 0.25 is kept
  // as given.
  EXPECT_EQ(config.rewardedAvailable, 0.0);
  EXPECT_EQ(config.rewardedOutcomes,
            (std::vector<BKRewardedAdResult>{BKRewardedAdResult::Skipped, BKRewardedAdResult::Finished}));
  EXPECT_EQ(config.bannerHeight, 90);
  EXPECT_EQ(review.requestError, services::ReviewErrorCode::NetworkError);
  // The text does not mention a launch error, so this field keeps its default.
  EXPECT_EQ(review.launchError, services::ReviewErrorCode::NoError);
}

TEST(AdNetworkConfigTest, MissingFileNamesTheFile) {
  std::string error;
  EXPECT_FALSE(services::LoadAdNetworkConfigFile("/nonexistent/ads.json", &error));
  EXPECT_NE(error.find("/nonexistent/ads.json"), std::string::npos);
}

}  // namespace

namespace {

// Reloading replaces the scene's ad manager, while exactly one mediation manager must exist at the
// end. A new manager therefore has to join a network that is already running.
TEST_F(AdManagerTest, EachReloadedLevelGetsAWorkingAdManager) {
  Remote("show_ads", "true");
  Remote("is_banner_active", "true");
  // The manager names its banner area by path although that object comes later in the list; the
  // banner checks below depend on this reference being resolved.
  const Json doc = Json::parse(R"({"objects": [
    {"name": "Ads", "components": [{"type": "AdManager", "BannerArea": "/BannerArea"}]},
    {"name": "BannerArea", "active": false}
  ]})");
  engine.LoadLevelData(doc, "level.json");
  // Used only until the first reload. From then on Instance is read anew each time, since the old
  // level's manager is gone.
  AdManager* first = AdManager::Instance;
  levels->OnLevelStarted(1);
  RunSeconds(2);
  ASSERT_TRUE(first->mBannerLoaded);
  for (int level = 2; level <= 3; ++level) {
    engine.RequestReload();
    // The reload is only requested above; running a frame carries it out, so the level must be
    // started after this line.
    engine.RunFrame(0.05f);
    levels->OnLevelStarted(level);
    ASSERT_NE(AdManager::Instance, nullptr);
    RunSeconds(1.5);  // the new manager hears the SDK is ready and loads its banner
    EXPECT_TRUE(AdManager::Instance->mBannerLoaded) << level;
    EXPECT_TRUE(engine.scene().Find("BannerArea")->activeSelf()) << level;
    broadcasts.clear();
    ASSERT_TRUE(AdManager::Instance->ShowRewarded(RewardedAdsType::rw_claimx, false)) << level;
    RunFrames(4);
    // An exact list: a callback still reaching an earlier level's manager would show up as an
    // extra broadcast.
    EXPECT_EQ(broadcasts, (std::vector<std::string>{"Rewarded_Ad_Showing", "Rewarded_Ad_Completed"})) << level;
    EXPECT_EQ(LastEvent("rw_ad_completed")->level, level);
  }
  EXPECT_EQ(engine.scene().FindObjectsOfType<BKAdvertisementManager>().size(), 1u);
}

}  // namespace

namespace {

// With "close_by_player" the ads stay on screen until the player's press on the
// network's object: the rewarded result and the interstitial's shown report
// wait for it.
TEST_F(AdManagerTest, AdsClosedByThePlayerWaitForThePress) {
  std::string error;
  services::AdNetworkConfig config;
  ASSERT_TRUE(services::ParseAdNetworkConfig(R"({"close_by_player": true})", &config, nullptr, &error)) << error;
  EXPECT_TRUE(config.closeByPlayer);
  EXPECT_FALSE(services::ParseAdNetworkConfig(R"({"close_by_player": 3})", &config, nullptr, &error));
  // Set by hand because the refused parse just before wrote to the same object; the test does not
  // rely on what a failed parse leaves behind.
  config.closeByPlayer = true;
  services::SetAdNetworkConfig(config);
  Remote("show_ads", "true");
  MakeAdManager();
  levels->OnLevelStarted(3);
  RunFrames(5);
  ASSERT_TRUE(ads->ShowRewarded(RewardedAdsType::rw_special, false));
  // Other videos finish within 3 or 4 frames, so 30 frames without a result show that it is really
  // waiting for the press.
  RunFrames(30);
  EXPECT_TRUE(Mediation()->playing());
  EXPECT_TRUE(Mediation()->waitingForClose());
  EXPECT_EQ(broadcasts, std::vector<std::string>{"Rewarded_Ad_Showing"});
  engine.PointerDown(Mediation()->gameObject());
  RunFrames(1);
  EXPECT_FALSE(Mediation()->playing());
  EXPECT_EQ(broadcasts, (std::vector<std::string>{"Rewarded_Ad_Showing", "Rewarded_Ad_Completed"}));
  // A press with nothing on screen does nothing.
  engine.PointerDown(Mediation()->gameObject());
  RunFrames(3);
  EXPECT_EQ(broadcasts.size(), 2u);
  // The configuration outlives this test, so the default is put back to keep later ads from
  // waiting for a press.
  services::SetAdNetworkConfig(services::AdNetworkConfig{});
}

}  // namespace
