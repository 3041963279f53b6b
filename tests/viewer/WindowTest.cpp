// The fight in a real window (Xvfb and Mesa's software OpenGL in CI): the
// picture itself is checked, and mouse drags are injected as SDL events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "app/runner/InputScript.h"
#include "fighter/RagdollCharacter.h"
#include "viewer/Viewer.h"
#include "WindowEvents.h"

using namespace viewer;
using namespace window_test;

namespace {

// These tests read one RGBA pixel and compare channel ratios rather than exact colours, so shading
// does not matter much. For red, (100, 30, 30) passes because 200 > 150, while (100, 45, 30) fails
// because 200 < 225.
bool IsPlayerBlue(const uint8_t* p) { return p[2] > 60 && p[2] > 2 * p[0] && p[2] * 2 > 3 * p[1]; }
bool IsEnemyRed(const uint8_t* p) { return p[0] > 60 && p[0] * 2 > 5 * p[1] && p[0] * 2 > 5 * p[2]; }
bool IsBarGreen(const uint8_t* p) { return p[1] > 150 && p[1] > 2 * p[0] && p[1] > 2 * p[2]; }

// Pixels around (cx, cy) within `half` that pass `test`.
template <class Test>
int CountAround(const std::vector<uint8_t>& rgba, int w, int h, float cx, float cy, int half, Test test) {
  int n = 0;
  // The square has a side of 2 * half + 1 pixels, 61 for a half of 30. Parts outside the picture
  // are skipped, so a centre far off the picture gives 0 instead of a bad read.
  for (int y = static_cast<int>(cy) - half; y <= static_cast<int>(cy) + half; ++y)
    for (int x = static_cast<int>(cx) - half; x <= static_cast<int>(cx) + half; ++x)
      if (x >= 0 && y >= 0 && x < w && y < h && test(&rgba[(static_cast<size_t>(y) * w + x) * 4])) ++n;
  return n;
}

// Green pixels across the bar's row: the drawn fill width.
int BarFillPixels(const std::vector<uint8_t>& rgba, int w, int h, const HealthBarView& bar) {
  // Seven rows around the bar's centre are scanned and the fullest one wins, so a row or two of
  // rounding does not matter. The scan is 140 px wide, enough for the 120 px bar but narrow enough
  // to leave most of the scene out.
  int best = 0;
  for (int dy = -3; dy <= 3; ++dy) {
    const int y = static_cast<int>(bar.pixel.y) + dy;
    if (y < 0 || y >= h) continue;
    int n = 0;
    for (int x = std::max(0, static_cast<int>(bar.pixel.x) - 70); x < std::min(w, static_cast<int>(bar.pixel.x) + 70); ++x)
      n += IsBarGreen(&rgba[(static_cast<size_t>(y) * w + x) * 4]);
    best = std::max(best, n);
  }
  return best;
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
  }
  // The fight may last one second longer than the window and a death does not cut it short, so
  // `seconds` decides when Frame returns false. Pictures are kept because the tests read
  // lastPicture().
  std::unique_ptr<Viewer> Open(double seconds, const std::string& input = "idle") {
    ViewerOptions o;
    o.hidden = true;
    o.seconds = seconds;
    o.fight.input = input;
    o.fight.maxSeconds = seconds + 1;
    o.fight.afterDeathSeconds = 1e6;
    auto v = std::make_unique<Viewer>(o);
    v->KeepPictures(true);
    return v;
  }
  // An unknown tag gives the origin rather than a failure, so the tag must match a fighter in the
  // session.
  static Vector3 PelvisOf(const FightSession& s, const std::string& tag) {
    for (const auto& f : s.fighters())
      if (f.stats.tag == tag) return f.body->PlayerParts[RagdollCharacter::kPelvis]->transform().position();
    return Vector3(0);
  }
};

TEST_F(Window, BothFightersAppearInTheirColoursAtTheirPelvisAndTheBarsAreDrawn) {
  for (const bool freeLook : {false, true}) {
    SCOPED_TRACE(freeLook ? "free-look camera" : "the level's camera rig");
    auto v = Open(1.5);
    v->freeLook = freeLook;
    while (v->Frame()) {
    }
    const auto& pic = v->lastPicture();
    const int w = v->width(), h = v->height();
    // CountAround trusts w and h when it indexes the buffer, so a wrong size has to stop the test
    // here.
    ASSERT_EQ(pic.size(), static_cast<size_t>(w) * h * 4);
    const Vector3 player = v->view().ToPixels(PelvisOf(v->session(), "Player"), w, h);
    const Vector3 enemy = v->view().ToPixels(PelvisOf(v->session(), "Enemy"), w, h);
    // A positive z means the point is in front of the camera; without that its pixel position says
    // nothing.
    ASSERT_GT(player.z, 0);
    ASSERT_GT(enemy.z, 0);
    const int half = freeLook ? 12 : 30;  // the orbit starts farther out
    // A tenth of the square must show the fighter's own colour and less than a hundredth the
    // other's. For a half of 30 that is 3721 / 10 = 372 pixels against 37; for 12 it is 625 / 10 =
    // 62 against 6.
    const int enough = (2 * half + 1) * (2 * half + 1) / 10;
    EXPECT_GT(CountAround(pic, w, h, player.x, player.y, half, IsPlayerBlue), enough);
    EXPECT_LT(CountAround(pic, w, h, player.x, player.y, half, IsEnemyRed), enough / 10);
    EXPECT_GT(CountAround(pic, w, h, enemy.x, enemy.y, half, IsEnemyRed), enough);
    EXPECT_LT(CountAround(pic, w, h, enemy.x, enemy.y, half, IsPlayerBlue), enough / 10);
    // One bar per fighter, full, above its fighter: placed by the level's rig,
    // or by the free view, which the rig knows nothing of.
    ASSERT_EQ(v->hud().bars().size(), 2u);
    for (const HealthBarView& bar : v->hud().bars()) {
      EXPECT_EQ(bar.placedByRig, !freeLook);
      EXPECT_FLOAT_EQ(bar.fill, 1.0f);
      EXPECT_GT(BarFillPixels(pic, w, h, bar), 100);
      const Vector3 pelvis = v->view().ToPixels(PelvisOf(v->session(), bar.fighter->tag), w, h);
      // Picture y grows downward, so a smaller y is higher up.
      EXPECT_LT(bar.pixel.y, pelvis.y) << bar.fighter->name;
      EXPECT_NEAR(bar.pixel.x, pelvis.x, 80) << bar.fighter->name;
    }
  }
}

TEST_F(Window, AHitShrinksTheStruckFightersBarAndThePictureFollowsTheFight) {
  auto v = Open(10.0, "bot");  // the bot walks up and lands its first hit within a few seconds
  std::vector<uint8_t> first, before;
  std::vector<int> barBefore;
  int struck = -1;
  int framesAfter = 0;
  // Until a hit is seen, each frame overwrites the saved bar widths, so they end up describing the
  // last frame before the hit. The loop then runs 10 more frames to let the bar on screen catch
  // up.
  while (v->Frame()) {
    const auto& bars = v->hud().bars();
    if (first.empty()) first = v->lastPicture();
    if (struck < 0) {
      for (size_t i = 0; i < v->session().fighters().size(); ++i)
        if (v->session().fighters()[i].stats.hitsTaken > 0) struck = static_cast<int>(i);
      if (struck < 0) {
        barBefore.clear();
        for (const auto& b : bars) barBefore.push_back(BarFillPixels(v->lastPicture(), v->width(), v->height(), b));
        before = v->lastPicture();
      }
    } else if (++framesAfter == 10) {
      break;
    }
  }
  ASSERT_GE(struck, 0) << "no hit landed in 10 s of the bot's fight";
  GameObject* fighter = v->session().fighters()[static_cast<size_t>(struck)].object;
  const auto& bars = v->hud().bars();
  // Widths are matched by index below, which needs the same bars in the same order as before the
  // hit.
  ASSERT_EQ(bars.size(), barBefore.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    if (bars[i].fighter != fighter) continue;
    EXPECT_LT(bars[i].fill, 1.0f);
    const int after = BarFillPixels(v->lastPicture(), v->width(), v->height(), bars[i]);
    // One hit takes 0.15 of the 120 px bar.
    EXPECT_LT(after, barBefore[i] - 10) << "bar of " << fighter->name;
  }
  // The fighters walked and struck: a good part of the picture changed.
  int changed = 0;
  // Each step of 4 is one pixel, and the comparison adds 1 when its red and blue changes together
  // exceed 60. Red 10 to 50 and blue 100 to 130 make 70, which counts once.
  for (size_t i = 0; i < first.size(); i += 4)
    changed += std::abs(first[i] - v->lastPicture()[i]) + std::abs(first[i + 2] - v->lastPicture()[i + 2]) > 60;
  EXPECT_GT(changed, 2000);
}

TEST_F(Window, AMouseDragMovesThePlayerExactlyAsTheSameStickHeadless) {
  auto v = Open(3.0);
  v->KeepPictures(false);
  const float r = v->input().stick().radius();
  const int x0 = 150, y0 = v->height() - 150;
  std::vector<InputRow> rows;
  const Vector3 start = PelvisOf(v->session(), "Player");
  int frame = 0;
  for (;; ++frame) {
    // The clock is read before Frame, so each script row carries the time at which the window's
    // frame starts handling the same event.
    const double t = v->session().engine().clock().time;
    if (frame == 20) {
      PushButton(SDL_MOUSEBUTTONDOWN, x0, y0);
      // 60 % of full deflection to the left (the stick's -x).
      PushMotion(x0 - static_cast<int>(0.6f * r), y0, -static_cast<int>(0.6f * r), 0);
      // The mouse moves whole pixels, so the script must use the truncated offset too. With a
      // radius of 64, 38.4 becomes 38 and the stick is 38 / 64 = 0.59375; writing 0.6 here would
      // break the exact comparison at the end.
      rows.push_back({t, Vector2(-static_cast<float>(static_cast<int>(0.6f * r)) / r, 0.0f), {}});
    }
    if (frame == 130) {
      PushButton(SDL_MOUSEBUTTONUP, x0 - static_cast<int>(0.6f * r), y0);
      rows.push_back({t, Vector2(0, 0), {}});
    }
    if (!v->Frame()) break;
  }
  const Vector3 windowEnd = PelvisOf(v->session(), "Player");
  const long long frames = v->session().engine().clock().frameCount;
  EXPECT_GT(glm::length(windowEnd - start), 0.3f) << "the drag did not move the player";

  // The same stick, headless, through the script driver.
  FightOptions o;
  // The limit lies beyond the window's 3 seconds, so the headless fight can reach the same frame
  // count.
  o.maxSeconds = 10;
  FightSession headless(o);
  ScriptedInput script(rows);
  // The driver is set before the first step, so both runs see the same input from frame 0.
  headless.engine().SetInputDriver(&script);
  while (headless.engine().clock().frameCount < frames) headless.Step(1.0f / 60.0f);
  const Vector3 headlessEnd = PelvisOf(headless, "Player");
  // The comparison is exact on purpose: both runs must do the same arithmetic, not merely end up
  // close.
  EXPECT_EQ(windowEnd.x, headlessEnd.x);
  EXPECT_EQ(windowEnd.y, headlessEnd.y);
  EXPECT_EQ(windowEnd.z, headlessEnd.z);
}

}  // namespace
