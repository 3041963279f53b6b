// A destroyed opponent is forgotten by the other fighters: their references
// empty, the lookup runs again, and the remaining fighter goes on alone.
#include <gtest/gtest.h>

#include <string>

#include "FightTestSupport.h"

namespace fight_test {
namespace {

TEST(OpponentLookup, ADestroyedEnemyIsForgottenAndThePlayerFightsOnAlone) {
  // The arena's fighters, floor and stick only: the level's own machines keep
  // references of their own and are not what is under test.
  Json level = SceneLoader::ReadJsonFile(std::string(RAGBRAWL_ASSET_DIR) + "/levels/arena.json");
  Json kept = Json::array();
  for (const Json& o : level["objects"]) {
    const std::string name = o.value("name", "");
    if (name == "Floor" || name == "Player" || name == "Enemy" || name == "Joystick" || name == "Main Camera")
      kept.push_back(o);
  }
  level["objects"] = kept;
  FightScene s(level, "arena fighters");
  RagdollCharacter* player = s.Fighter("Player");
  GameObject* enemyObject = s.Find("Enemy");
  ASSERT_TRUE(player && enemyObject);
  s.driver.stick = {0.5f, 0};  // arms the fight
  s.Run(0.5);
  ASSERT_EQ(player->enemy, enemyObject);
  ASSERT_NE(player->punchAndKickTarget, nullptr);
  Destroy(enemyObject);
  s.Run(0.1);
  EXPECT_EQ(player->enemy, nullptr);
  EXPECT_EQ(player->player, player->gameObject());  // looked up again
  EXPECT_EQ(player->punchAndKickTarget, nullptr);
  // Alone, the player still walks by stick (the fight actions run without an enemy).
  const float z = PelvisPosition(*player).z;
  s.driver.stick = {1, 0};
  s.Run(2.0);
  EXPECT_GT(PelvisPosition(*player).z, z + 1.0f);
}

}  // namespace
}  // namespace fight_test
