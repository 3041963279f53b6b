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

// The arena without its level flow, which would reload the level after a loss;
// the enemy starts `enemyZ` along the fighting line from the player.
Json ArenaWithoutLevelFlow(float enemyZ = 4) {
  Json level = SceneLoader::ReadJsonFile(std::string(RAGBRAWL_ASSET_DIR) + "/levels/arena.json");
  Json& objects = level["objects"];
  objects.erase(std::remove_if(objects.begin(), objects.end(),
                               [](const Json& o) { return o.value("template", "") == "LevelFlow"; }),
                objects.end());
  for (Json& o : objects)
    if (o.value("name", "") == "Enemy") o["transform"]["position"][2] = enemyZ;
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

// A fight that ends with the winner in full motion: the player running in at
// full stick, or the enemy shoved back and up at the speed the player's run
// gives it at the last blow.
struct MidMotionCase {
  const char* name;
  const char* winner;
  const char* loser;
  float enemyZ;  // where the enemy starts
  // From two fighters standing apart with the fight armed, up to the frame of
  // the knock-out; leaves the winner moving.
  void (*intoTheLastBlow)(FightScene&, RagdollCharacter& winner);
};

void RunIn(FightScene& s, RagdollCharacter&) {
  s.driver.stick = {1, 0};
  s.Run(2.0);
}

void ShovedBack(FightScene& s, RagdollCharacter& winner) {
  s.Run(1.0);
  for (Rigidbody* rb : winner.gameObject()->GetComponentsInChildren<Rigidbody>())
    rb->SetVelocity(rb->velocity() + Vector3(0, 1, 4));  // away from the player
}

// Where the winner's pelvis goes over the 10 s after the knock-out, with no
// input: the farthest it gets from where it was then, and its lowest.
struct Watch {
  float drift = 0, lowest = 10;
};

Watch EndMidMotion(const MidMotionCase& c, bool holdStill) {
  FightScene s(ArenaWithoutLevelFlow(c.enemyZ), "arena without level flow");
  RagdollCharacter* winner = s.Fighter(c.winner);
  RagdollCharacter* loser = s.Fighter(c.loser);
  if (!winner || !loser) return {};
  winner->holdStillWhenFightIsOver = holdStill;
  s.Run(0.5);
  s.driver.stick = {0.05f, 0};  // arms the fight
  s.Run(1.0 / 60.0);
  s.driver.stick = {0, 0};
  c.intoTheLastBlow(s, *winner);
  loser->ActivateRagdoll();
  s.Hits(c.loser)->Die();
  s.driver.stick = {0, 0};

  const Vector3 stood = PelvisPosition(*winner);
  Watch w;
  s.Run(10.0, [&] {
    const Vector3 p = PelvisPosition(*winner);
    w.drift = std::max(w.drift, std::hypot(p.x - stood.x, p.z - stood.z));
    w.lowest = std::min(w.lowest, p.y);
  });
  return w;
}

class FightEndsMidMotion : public ::testing::TestWithParam<MidMotionCase> {};

TEST_P(FightEndsMidMotion, TheWinnerStopsWhereItWasAtTheKnockOut) {
  const MidMotionCase& c = GetParam();
  const Watch held = EndMidMotion(c, true);
  EXPECT_LT(held.drift, 0.5f);
  EXPECT_GT(held.lowest, 0.75f) << "stays on its feet";
  // Left to coast, the same winner goes on for metres: the set-up is a real run or shove.
  // Left to coast, the same winner goes on (1.2 to 1.4 m): the set-up is a real run or shove.
  EXPECT_GT(EndMidMotion(c, false).drift, 0.8f);
}

INSTANTIATE_TEST_SUITE_P(Arena, FightEndsMidMotion,
                         ::testing::Values(MidMotionCase{"PlayerRunningIn", "Player", "Enemy", 8, RunIn},
                                           MidMotionCase{"EnemyShovedBack", "Enemy", "Player", 4, ShovedBack}),
                         [](const auto& info) { return std::string(info.param.name); });

// A kick thrown, its key pressed again at once and held through the kick's
// recovery: by the rules the trunk stays pinned for the next kick's recovery to
// free. If the fight ends then, no kick comes; the winner is not left hanging
// from its trunk. Returns how far an upward push lifts the trunk.
float TrunkLiftAfterAPinnedKick(bool holdStill) {
  FightScene s(ArenaWithoutLevelFlow(), "arena without level flow");
  RagdollCharacter* player = s.Fighter("Player");
  RagdollCharacter* enemy = s.Fighter("Enemy");
  if (!player || !enemy) return -1;
  player->holdStillWhenFightIsOver = holdStill;
  s.Run(0.5);
  s.driver.stick = {0.05f, 0};  // arms the fight
  s.Run(1.0 / 60.0);
  s.driver.stick = {0, 0};
  s.driver.held = {KeyCode::C};  // the right kick winds up ...
  s.Run(0.4);
  s.driver.held = {};  // ... and is thrown
  s.Run(2.0 / 60.0);
  s.driver.held = {KeyCode::C};  // pressed again, held through the recovery
  s.Run(0.35);
  enemy->ActivateRagdoll();
  s.Hits("Enemy")->Die();
  s.Run(0.1);
  s.driver.held = {};
  s.Run(1.0);

  Rigidbody* trunk = player->PlayerParts[RagdollCharacter::kBody]->GetComponent<Rigidbody>();
  const float before = trunk->position().y;
  trunk->AddForce(Vector3(0, 50, 0), ForceMode::Impulse);
  s.Run(0.1);
  return trunk->position().y - before;
}

TEST(FightOver, AWinnerWithItsTrunkPinnedByAKickIsLetGo) {
  // Let go, the push lifts it a few centimetres (how far depends on the legs
  // it stands on: about 3 cm on the shipped fighter; pinned, nothing).
  EXPECT_GT(TrunkLiftAfterAPinnedKick(true), 0.01f);
  // Left as the rules leave it, the trunk does not move at all.
  EXPECT_LT(TrunkLiftAfterAPinnedKick(false), 0.001f);
}

}  // namespace
}  // namespace fight_test
