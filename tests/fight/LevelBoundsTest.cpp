// The fighting line of the solo level is long enough for a whole fight: a
// player walked toward one end by a full stick for the longest fight the
// program runs (120 s) is still on the floor at the end.
#include <gtest/gtest.h>

#include <cmath>

#include "FightTestSupport.h"

namespace fight_test {
namespace {

TEST(LevelBounds, TwoMinutesOfFullStickStayOnTheSoloFloor) {
  FightScene s("solo.json");
  RagdollCharacter* player = s.Fighter("Player");
  ASSERT_NE(player, nullptr);
  s.driver.stick = {1, 0};
  float lowest = 1e9f, farthest = 0;
  s.Run(120.0, [&] {
    const Vector3 p = PelvisPosition(*player);
    lowest = std::fmin(lowest, p.y);
    farthest = std::fmax(farthest, p.z);
  });
  EXPECT_GT(lowest, 0.0f);
  // It really walked far beyond where a short floor would have ended.
  EXPECT_GT(farthest, 150.0f);
}

}  // namespace
}  // namespace fight_test
