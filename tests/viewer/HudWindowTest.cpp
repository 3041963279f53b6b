// The game's own interface in the window: the rating panel's stars and submit
// button, and the ad network's overlay with its close button, pressed with the
// mouse and delivered through the engine's pointer input; and the controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "services/AdNetwork.h"
#include "services/InAppReviewController.h"
#include "services/RateUsPanel.h"
#include "viewer/Viewer.h"
#include "WindowEvents.h"

using namespace viewer;
using namespace window_test;

namespace {

class HudWindow : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
  std::unique_ptr<Viewer> Open(const std::string& ads = "", const std::string& settings = "") {
    ViewerOptions o;
    o.hidden = true;
    o.seconds = 60;
    o.fight.ads = ads;
    o.fight.settings = settings;
    auto v = std::make_unique<Viewer>(o);
    v->KeepPictures(true);
    return v;
  }
  std::string Write(const std::string& name, const std::string& text) {
    const auto p = std::filesystem::temp_directory_path() / ("ragbrawl-hud-" + std::to_string(::getpid()) + name);
    std::ofstream(p) << text;
    files_.push_back(p);
    return p.string();
  }
  void TearDown() override {
    for (const auto& p : files_) std::filesystem::remove(p);
  }
  std::vector<std::filesystem::path> files_;
};

const PressTarget* Find(const Hud& hud, const std::string& label, int nth = 0) {
  for (const PressTarget& t : hud.targets())
    if (t.label == label && nth-- == 0) return &t;
  return nullptr;
}

TEST_F(HudWindow, RatingPanelStarsAndSubmitArePressedThroughThePointerInput) {
  auto v = Open();
  std::vector<std::string> opened;
  Application::UrlHandler previous = Application::SetUrlHandler([&](const std::string& url) { opened.push_back(url); });
  v->Frame();
  ASSERT_NE(StudioBrisko::InAppReviewController::Instance, nullptr);
  {
    Engine::CurrentScope scope(v->session().engine());
    StudioBrisko::InAppReviewController::Instance->ShowRateUs();
  }
  v->Frame();
  auto* panel = v->session().engine().scene().FindObjectOfType<StudioBrisko::RateUsPanel>();
  ASSERT_NE(panel, nullptr) << "the rating panel did not open";
  const PressTarget* star4 = Find(v->hud(), "star", 3);
  const PressTarget* submit = Find(v->hud(), "submit");
  ASSERT_NE(star4, nullptr);
  ASSERT_NE(submit, nullptr);
  // Submit is disabled until a star is chosen: pressing it does nothing.
  PushClick((submit->min.x + submit->max.x) / 2, (submit->min.y + submit->max.y) / 2);
  v->Frame();
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  PushClick((star4->min.x + star4->max.x) / 2, (star4->min.y + star4->max.y) / 2);
  v->Frame();
  EXPECT_EQ(panel->rate, 4);
  EXPECT_TRUE(panel->button->interactable);
  v->Frame();  // the filled stars show
  submit = Find(v->hud(), "submit");
  ASSERT_NE(submit, nullptr);
  PushClick((submit->min.x + submit->max.x) / 2, (submit->min.y + submit->max.y) / 2);
  v->Frame();
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_EQ(opened.size(), 1u) << "four stars send the player to the store page";
  Application::SetUrlHandler(std::move(previous));
}

TEST_F(HudWindow, AnAdWaitsOnScreenUntilItsCloseButtonIsPressed) {
  auto v = Open(Write("ads.json", R"({"close_by_player": true})"),
                Write("settings.json", R"({"tag": "t", "data": {"keys": ["show_ads"], "values": ["true"]}})"));
  auto* ads = StudioBrisko::BKAdvertisementManager::Existing();
  for (int i = 0; i < 120 && !(ads = StudioBrisko::BKAdvertisementManager::Existing(), ads && ads->isInterstitialReady()); ++i)
    v->Frame();
  ASSERT_TRUE(ads && ads->isInterstitialReady()) << "no interstitial loaded in 2 s";
  {
    Engine::CurrentScope scope(v->session().engine());
    ads->showInterstitial();
  }
  for (int i = 0; i < 30; ++i) v->Frame();
  EXPECT_TRUE(ads->playing()) << "the ad closed itself";
  const PressTarget* close = Find(v->hud(), "close ad");
  ASSERT_NE(close, nullptr);
  // The overlay covers the fight.
  const auto& pic = v->lastPicture();
  const size_t centre = (static_cast<size_t>(v->height() / 2 + 40) * v->width() + v->width() / 3) * 4;
  EXPECT_LT(pic[centre] + pic[centre + 1] + pic[centre + 2], 120);
  PushClick((close->min.x + close->max.x) / 2, (close->min.y + close->max.y) / 2);
  v->Frame();
  v->Frame();
  EXPECT_FALSE(ads->playing());
  EXPECT_EQ(Find(v->hud(), "close ad"), nullptr);
}

TEST_F(HudWindow, PauseStepAndSlowMotionControlTheGameClock) {
  auto v = Open();
  for (int i = 0; i < 10; ++i) v->Frame();
  const Engine::Clock& clock = v->session().engine().clock();
  const double t0 = clock.time;
  const long long steps0 = clock.fixedStepCount;
  PushKey(SDLK_F6);  // pause
  for (int i = 0; i < 5; ++i) v->Frame();
  EXPECT_EQ(clock.time, t0);
  PushKey(SDLK_F7);  // one physics step
  v->Frame();
  EXPECT_EQ(clock.fixedStepCount, steps0 + 1);
  EXPECT_NEAR(clock.time - t0, clock.fixedDeltaTime, 1e-6);
  PushKey(SDLK_F6);  // go on, in slow motion
  PushKey(SDLK_F8);
  const double t1 = clock.time;
  for (int i = 0; i < 8; ++i) v->Frame();
  EXPECT_NEAR(clock.time - t1, 8 * (1.0 / 60.0) * 0.25, 1e-5);
  // Restart: a fresh level from game time 0.
  PushKey(SDLK_F5);
  v->Frame();
  EXPECT_LT(v->session().engine().clock().time, 0.05);
}

}  // namespace

namespace {

// A half circle drawn with the mouse on the on-screen stick is recognised by the
// level's gesture detector, and the HUD names it and shows its picture.
TEST_F(HudWindow, AStickGestureDrawnWithTheMouseIsNamedWithItsPicture) {
  auto v = Open();
  for (int i = 0; i < 5; ++i) v->Frame();
  const float r = v->input().stick().radius();
  const int x0 = 200, y0 = v->height() - 200;
  PushButton(SDL_MOUSEBUTTONDOWN, x0, y0);
  // Left, down-left, down, down-right, right on the stick's outer ring (down on
  // the stick is down the screen).
  const float s = 0.7071f;
  const Vector2 path[] = {{-1, 0}, {-s, -s}, {0, -1}, {s, -s}, {1, 0}};
  for (const Vector2& p : path)
    for (int i = 0; i < 4; ++i) {
      PushMotion(x0 + static_cast<int>(p.x * r), y0 - static_cast<int>(p.y * r));
      v->Frame();
    }
  PushButton(SDL_MOUSEBUTTONUP, x0 + static_cast<int>(r), y0);
  v->Frame();
  ASSERT_FALSE(v->hud().gestures().empty()) << "no gesture recognised";
  EXPECT_EQ(v->hud().gestures().back().name, "Half Circle Forward");
  ASSERT_NE(v->hud().gestures().back().picture, nullptr);
  EXPECT_GT(v->hud().gestures().back().picture->width, 0);
}

}  // namespace
