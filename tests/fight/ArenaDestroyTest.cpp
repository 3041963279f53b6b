// The whole arena keeps running when a fighter object is destroyed: the level's
// state machines, cameras and bars that named it read it as gone.
#include <gtest/gtest.h>

#include "FightTestSupport.h"

namespace fight_test {
namespace {

TEST(ArenaDestroy, DestroyingTheEnemyLeavesTheLevelRunning) {
  FightScene s("arena.json");
  s.Fighter("Player")->StartFight();
  s.Run(1.0);
  GameObject* enemy = s.Find("Enemy");
  ASSERT_NE(enemy, nullptr);
  Destroy(enemy);
  s.Run(2.0);
  EXPECT_EQ(s.Find("Enemy"), nullptr);
  // With no enemy left the player is still steered by the fight loop.
  EXPECT_TRUE(s.Fighter("Player")->startFight);
}

}  // namespace
}  // namespace fight_test
