/*
 * Checks how MoxaloEventController takes over remote values and how its methods become analytics
 * events. The values are read once, when the component is first enabled, so a test stores its
 * texts before it creates the controller; fields and price lists then stay fixed. The reporting
 * methods are run from a table, and the single record each one leaves in the sink is compared with
 * the expected name, level and parameters. The scene fixture supplies the engine, the sink and the
 * persistent object that carries the SDK component.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ServiceTestSupport.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/MoxaloEventController.h"

namespace {

using StudioBrisko::MoxaloEventController;

class EventControllerTest : public servicetest::ServiceScene {
 protected:
  // The component is enabled within AddComponent: callers read the published fields at once,
  // without running a frame. Remote values must therefore be stored before this call.
  MoxaloEventController* MakeController() {
    return engine.scene().CreateObject("Analytics")->AddComponent<MoxaloEventController>();
  }
};

TEST_F(EventControllerTest, PublishesRemoteValuesOnceWhenFirstEnabled) {
  MoxaloEventController* c = MakeController();
  // The test has stored nothing yet, so these are the defaults.
  EXPECT_EQ(c->noThanksDelayTime, 2);
  EXPECT_EQ(c->specialMoveAdsLimit, 2);
  EXPECT_EQ(c->interstitialAdInterval, 30);
  EXPECT_EQ(c->charUnlockInHowManyLevels, 10);
  EXPECT_EQ(c->claimMultiplier, 3);
  // Ten prices, each the initial value plus index times increment: the last skin costs 200 + 9 *
  // 50 = 650, the last accessory 500 + 9 * 250 = 2750.
  EXPECT_EQ(c->SkinPrices, (std::vector<int32_t>{200, 250, 300, 350, 400, 450, 500, 550, 600, 650}));
  EXPECT_EQ(c->AccessoryPrices, (std::vector<int32_t>{500, 750, 1000, 1250, 1500, 1750, 2000, 2250, 2500, 2750}));

  // Later changes (also a re-enable) do not reach the published fields.
  servicetest::StoreValues({{"claim_multiplier", "9"}, {"skin_initial_value", "1"}});
  // If enabling read the store again, the multiplier would become 9 and the first skin price 1.
  c->SetEnabled(false);
  c->SetEnabled(true);
  EXPECT_EQ(c->claimMultiplier, 3);
  EXPECT_EQ(c->SkinPrices[0], 200);
}

TEST_F(EventControllerTest, RemoteValuesShapeFieldsPricesAndTheClaimEvent) {
  // Values are stored as text and read as integers. Blanks around " 1 " do not matter, and an
  // increment of "0" counts as a real value, not as a missing one.
  servicetest::StoreValues({{"no_thanks_delay_time", "4"},
                            {"special_move_ads_limit", " 1 "},
                            {"interstitial_ad_interval", "45.0"},  // not an integer: default
                            {"char_unlock_in_how_many_levels", "5"},
                            {"claim_multiplier", "5"},
                            {"skin_initial_value", "300"},
                            {"skin_increment_value", "0"},
                            {"accessory_initial_value", "-100"},
                            {"accessory_increment_value", "100"}});
  MoxaloEventController* c = MakeController();
  EXPECT_EQ(c->noThanksDelayTime, 4);
  EXPECT_EQ(c->specialMoveAdsLimit, 1);
  EXPECT_EQ(c->interstitialAdInterval, 30);
  EXPECT_EQ(c->charUnlockInHowManyLevels, 5);
  // With an increment of 0 all ten prices equal the initial 300.
  EXPECT_EQ(c->SkinPrices, std::vector<int32_t>(10, 300));
  // A negative initial value is not clamped: the list runs from -100 to -100 + 9 * 100 = 800.
  EXPECT_EQ(c->AccessoryPrices[0], -100);
  EXPECT_EQ(c->AccessoryPrices[9], 800);
  c->Claimx3(6);
  ASSERT_EQ(sink->records.size(), 1u);
  // The event name is built from the multiplier, here 5, although the method is called Claimx3.
  EXPECT_EQ(sink->records[0].event, "rw_claimx5");
  EXPECT_EQ(sink->records[0].level, 6);
}

TEST_F(EventControllerTest, EveryOperationSendsItsOneEvent) {
  MoxaloEventController* c = MakeController();
  // One row holds a call and the exact record it must leave. Both maps are compared whole, so an
  // extra parameter fails the test just as a missing one does.
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* event;
    std::map<std::string, std::string> strings;
    std::map<std::string, int32_t> ints;
  };
  // Each row passes level 3, which lets the loop check the level in one place. A new row must do
  // the same.
  const Case cases[] = {
      {"StartLevel", [&] { c->StartLevel(3); }, "level_started", {}, {}},
      {"CompleteLevel", [&] { c->CompleteLevel(3); }, "level_completed", {}, {}},
      {"FailLevel", [&] { c->FailLevel(3); }, "level_failed", {}, {}},
      {"StartBossLevel", [&] { c->StartBossLevel(3, "Oni"); }, "level_completed", {{"boss_level_started", "Oni"}}, {}},
      {"FailBossLevel", [&] { c->FailBossLevel(3, "Oni"); }, "level_completed", {{"boss_level_failed", "Oni"}}, {}},
      {"CompleteBossLevel", [&] { c->CompleteBossLevel(3, "Oni"); }, "level_completed",
       {{"boss_level_completed", "Oni"}}, {}},
      {"RetryLevel", [&] { c->RetryLevel(3); }, "retry_button_tapped", {}, {}},
      {"Claimx3", [&] { c->Claimx3(3); }, "rw_claimx3", {}, {}},
      {"GetProtect", [&] { c->GetProtect(3); }, "rw_get_protect", {}, {}},
      {"SpecialMoveCustomEvent", [&] { c->SpecialMoveCustomEvent(3, 2); }, "rw_special", {}, {{"special_index", 2}}},
      {"SenpaiCustomEvent", [&] { c->SenpaiCustomEvent(3, 1); }, "rw_senpai", {}, {{"senpai_index", 1}}},
      {"SkinPurchasedCustomEvent", [&] { c->SkinPurchasedCustomEvent(3, 4, 120); }, "skin_purchased", {},
       {{"skin_index", 4}, {"remaining_money", 120}}},
      {"AccessoryPurchasedCustomEvent", [&] { c->AccessoryPurchasedCustomEvent(3, 7, 0); }, "accessory_purchased", {},
       {{"accessory_index", 7}, {"remaining_money", 0}}},
      {"SkinSelectedCustomEvent", [&] { c->SkinSelectedCustomEvent(3, 4); }, "skin_selected", {}, {{"skin_index", 4}}},
      {"AccessorySelectedCustomEvent", [&] { c->AccessorySelectedCustomEvent(3, 7); }, "accessory_selected", {},
       {{"accessory_index", 7}}},
      {"CharacterUnlockCustomEvent", [&] { c->CharacterUnlockCustomEvent(3, "2", "Ken"); }, "rw_vip",
       {{"char_index", "2"}, {"char_name", "Ken"}}, {}},
  };
  for (const Case& k : cases) {
    // Clearing first makes the size check count this call alone. The check is an ASSERT because
    // the next line reads element 0.
    sink->records.clear();
    k.call();
    ASSERT_EQ(sink->records.size(), 1u) << k.name;
    const services::AnalyticsRecord& r = sink->records[0];
    EXPECT_EQ(r.event, k.event) << k.name;
    EXPECT_EQ(r.level, 3) << k.name;
    EXPECT_EQ(r.params.stringVals, k.strings) << k.name;
    EXPECT_EQ(r.params.intVals, k.ints) << k.name;
    EXPECT_TRUE(r.params.doubleVals.empty()) << k.name;
    EXPECT_FALSE(r.transaction) << k.name;
  }
  EXPECT_EQ(MoxaloSdk::Instance()->currentLevel(), 3) << "level_started moved the SDK's level";
}

TEST_F(EventControllerTest, WithoutTheSdkComponentEventsAreDroppedWithAWarning) {
  MoxaloEventController* c = MakeController();
  // The SDK component sits on this object. A frame is run so that it is gone before the events are
  // sent.
  Destroy(persistent);
  engine.RunFrame();
  // The capture starts after that frame, so the count covers the two calls below and not the
  // removal itself.
  LogCapture log;
  c->StartLevel(1);
  c->SkinPurchasedCustomEvent(1, 0, 10);
  EXPECT_TRUE(sink->records.empty());
  EXPECT_EQ(log.Count("not set up"), 2);
}

}  // namespace
