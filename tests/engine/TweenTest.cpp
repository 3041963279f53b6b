// ValueTween: linear in game time, last delivery exactly "to", by-name targets,
// stopping, and destroyed targets.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Module.h"
#include "engine/Tween.h"
#include "engine/Prelude.h"

namespace {

class Bar : public Component {
  RB_COMPONENT(Bar)
 public:
  std::vector<float> seen;
  std::vector<double> at;
  void SetFill(float v) {
    seen.push_back(v);
    at.push_back(Time::timeAsDouble());
  }
  void Name(std::string) {}
  static void Reflect(TypeBuilder<Bar>& t) { t.Method("SetFill", &Bar::SetFill).Method("Name", &Bar::Name); }
};

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override { TypeRegistry::Add<Bar>(); }
  Engine engine;
};

TEST_F(TweenTest, LinearInGameTimeAndEndsExactlyOnTo) {
  GameObject* o = engine.scene().CreateObject("Bar");
  Bar* bar = o->AddComponent<Bar>();
  Time::SetTimeScale(0.4f);
  // 0.1 to 0.7 are not exact in binary: from + (to - from) * 1 would miss "to".
  auto h = ValueTween::Start(o, 0.1f, 0.7f, 0.3f, "SetFill");
  ASSERT_TRUE(h.active());
  const double t0 = Time::timeAsDouble();
  engine.RunGameSeconds(1.0);
  ASSERT_FALSE(bar->seen.empty());
  EXPECT_EQ(bar->seen.back(), 0.7f);
  EXPECT_FALSE(h.active());
  // Every value before the last lies on the line through (t0, from) and (t0 + time, to).
  for (size_t i = 0; i + 1 < bar->seen.size(); ++i) {
    const double expected = 0.1 + 0.6 * (bar->at[i] - t0) / 0.3;
    EXPECT_NEAR(bar->seen[i], expected, 1e-4) << i;
    EXPECT_LT(bar->at[i], t0 + 0.3);
  }
  // 0.3 s of game time at 1/60 s frames scaled by 0.4: 45 frames (the last at 0.3 exactly).
  EXPECT_NEAR(static_cast<double>(bar->seen.size()), 45.0, 1.0);
  const size_t count = bar->seen.size();
  engine.RunFrames(5);
  EXPECT_EQ(bar->seen.size(), count);
}

TEST_F(TweenTest, StopDestroyZeroTimeAndUnknownOperation) {
  GameObject* a = engine.scene().CreateObject("A");
  GameObject* b = engine.scene().CreateObject("B");
  Bar* ba = a->AddComponent<Bar>();
  Bar* bb = b->AddComponent<Bar>();
  auto ha = ValueTween::Start(a, 0, 1, 1, "SetFill");
  auto hb = ValueTween::Start(b, 0, 1, 1, "SetFill");
  engine.RunFrames(3);
  ha.Stop();
  Destroy(b);  // at the end of this frame
  engine.RunFrame();
  EXPECT_EQ(ba->seen.size(), 3u);
  EXPECT_FALSE(ha.active());
  EXPECT_FALSE(hb.active());
  engine.RunFrames(3);
  EXPECT_EQ(ValueTween::RunningCount(), 0u);
  (void)bb;

  std::vector<float> got;
  ValueTween::Start([&](float v) { got.push_back(v); }, 2, 5, 0);
  engine.RunFrames(2);
  EXPECT_EQ(got, std::vector<float>{5});

  LogCapture log;
  EXPECT_FALSE(ValueTween::Start(a, 0, 1, 1, "Name"));  // takes a string, not a number
  EXPECT_FALSE(ValueTween::Start(a, 0, 1, 1, "Missing"));
  EXPECT_EQ(log.Count("ValueTween: no operation"), 2);
}

}  // namespace
