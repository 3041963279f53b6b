// The end of a fight on the shipped arena: the loser lies limp at the winner's
// feet, the fight actions stop for both, and the winner, with no input, stays
// on its feet where it stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FightTestSupport.h"
#include "engine/Prelude.h"

namespace fight_test {
namespace {

// The arena without its level flow, which would reload the level after a loss.
Json ArenaWithoutLevelFlow() {
  Json level = SceneLoader::ReadJsonFile(std::string(RAGBRAWL_ASSET_DIR) + "/levels/arena.json");
  Json& objects = level["objects"];
  objects.erase(std::remove_if(objects.begin(), objects.end(),
                               [](const Json& o) { return o.value("template", "") == "LevelFlow"; }),
                objects.end());
  return level;
}

struct EndCase {
  const char* winner;
  const char* loser;
};

class FightEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(FightEnd, TheWinnerStandsWhereItStoodOverTheKnockedOutOpponent) {
  const EndCase& c = GetParam();
  FightScene s(ArenaWithoutLevelFlow(), "arena without level flow");
  RagdollCharacter* winner = s.Fighter(c.winner);
  RagdollCharacter* loser = s.Fighter(c.loser);
  ASSERT_TRUE(winner && loser);
  s.Run(0.5);
  s.driver.stick = {0.05f, 0};  // arms the fight
  s.Run(1.0 / 60.0);
  s.driver.stick = {0, 0};
  s.Run(3.0);  // the enemy walks up and stops within reach
  ASSERT_LT(std::fabs(PelvisPosition(*winner).z - PelvisPosition(*loser).z), 2.5f);

  // The loser goes limp and lies at the winner's feet while the fight is still
  // on, so the winner faces a lying body; then its health runs out.
  loser->ActivateRagdoll();
  s.Run(2.0);
  ASSERT_TRUE(loser->Fall || PelvisPosition(*loser).y < 0.5f) << "the loser is down";
  s.Hits(c.loser)->Die();

  const Vector3 stood = PelvisPosition(*winner);
  float drift = 0, lowest = 10;
  s.Run(10.0, [&] {
    const Vector3 p = PelvisPosition(*winner);
    drift = std::max(drift, std::hypot(p.x - stood.x, p.z - stood.z));
    lowest = std::min(lowest, p.y);
  });
  EXPECT_LT(drift, 0.5f) << c.winner;
  EXPECT_GT(lowest, 0.75f) << c.winner << " stays on its feet";
}

INSTANTIATE_TEST_SUITE_P(Arena, FightEnd, ::testing::Values(EndCase{"Player", "Enemy"}, EndCase{"Enemy", "Player"}),
                         [](const auto& info) { return std::string(info.param.winner) + "Wins"; });

}  // namespace
}  // namespace fight_test
