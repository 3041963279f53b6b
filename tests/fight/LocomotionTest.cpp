// The fighter on the real template and levels: standing idle, facing the
// opponent once the fight is armed, walking by stick, crouching.
#include <gtest/gtest.h>

#include <cmath>

#include "FightTestSupport.h"

namespace fight_test {
namespace {

bool Finite(const RagdollCharacter& f) {
  for (GameObject* part : f.PlayerParts) {
    if (part && !IsFinite(part->transform().position())) return false;
  }
  return IsFinite(f.COM);
}

TEST(Standing, IdleArenaSixtySecondsNeitherFighterLies) {
  FightScene s("arena.json");
  RagdollCharacter* fighters[2] = {s.Fighter("Player"), s.Fighter("Enemy")};
  ASSERT_TRUE(fighters[0] && fighters[1]);
  float startHeight[2];
  s.Run(0.02);  // one frame: bodies placed, set-up done
  for (int i = 0; i < 2; ++i) startHeight[i] = PelvisPosition(*fighters[i]).y;

  int lyingFrames = 0, frames = 0;
  float lowest = 1e9f, highest = -1e9f;
  bool finite = true;
  s.Run(60.0, [&] {
    ++frames;
    for (int i = 0; i < 2; ++i) {
      const RagdollCharacter& f = *fighters[i];
      finite = finite && Finite(f);
      if (s.time() < 1.0) continue;
      if (f.Fall) ++lyingFrames;
      const float ratio = PelvisPosition(f).y / startHeight[i];
      lowest = std::fmin(lowest, ratio);
      highest = std::fmax(highest, ratio);
    }
  });
  EXPECT_TRUE(finite);
  EXPECT_EQ(lyingFrames, 0);
  EXPECT_GT(lowest, 0.9f);
  EXPECT_LT(highest, 1.1f);
  // Idle means no fight: the keys and stick were never touched.
  EXPECT_FALSE(fighters[0]->startFight);
  EXPECT_FALSE(fighters[1]->startFight);
}

// Level documents of the facing cases: the opponent either built facing the
// player, or built facing away with its centre-of-mass marker turned round so
// that the facing drive has to turn it.
Json FacingLevel(bool enemyBuiltFacingAway) {
  Json level = SceneLoader::ReadJsonFile(std::string(RAGBRAWL_ASSET_DIR) + "/levels/arena.json");
  if (enemyBuiltFacingAway) {
    for (Json& o : level["objects"]) {
      if (o.value("name", "") != "Enemy") continue;
      o["transform"] = {{"position", {0, 0, 4}}};
      o["overrides"] = {{"ComMarker", {{"transform", {{"euler", {0, 180, 0}}}}}}};
    }
  }
  return level;
}

class Facing : public ::testing::TestWithParam<bool> {};

TEST_P(Facing, ArmedFightersFaceEachOtherWithinTwoSecondsAndKeepIt) {
  FightScene s(FacingLevel(GetParam()), "facing level");
  RagdollCharacter* player = s.Fighter("Player");
  RagdollCharacter* enemy = s.Fighter("Enemy");
  ASSERT_TRUE(player && enemy);
  s.Run(0.5);
  // A small nudge arms the fight for every fighter; it is too short to walk far.
  s.driver.stick = {0.05f, 0};
  s.Run(1.0 / 60.0);
  s.driver.stick = {0, 0};
  EXPECT_TRUE(player->startFight);
  EXPECT_TRUE(enemy->startFight);

  auto facesOpponent = [](const RagdollCharacter& self, const RagdollCharacter& other) {
    const float toOther = PelvisPosition(other).z - PelvisPosition(self).z;
    return PelvisForwardZ(self) * toOther > 0;
  };
  s.Run(2.0);
  EXPECT_TRUE(facesOpponent(*player, *enemy));
  EXPECT_TRUE(facesOpponent(*enemy, *player));
  int away = 0;
  s.Run(6.0, [&] {
    if (!facesOpponent(*player, *enemy) || !facesOpponent(*enemy, *player)) ++away;
  });
  EXPECT_EQ(away, 0);
  EXPECT_FALSE(player->Fall);
  EXPECT_FALSE(enemy->Fall);
  // The enemy walked toward the player and stopped within reach.
  EXPECT_LT(std::fabs(enemy->COM.z - player->COM.z), 2.6f);
}

INSTANTIATE_TEST_SUITE_P(EnemyBuilt, Facing, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FacingAway" : "FacingPlayer"; });

TEST(Walking, FullStickRightWalksAlongZWithAlternatingStepsThenStands) {
  FightScene s("solo.json");
  RagdollCharacter* player = s.Fighter("Player");
  ASSERT_NE(player, nullptr);
  s.Run(0.5);
  const Vector3 start = PelvisPosition(*player);

  s.driver.stick = {1, 0};
  int walkFrames = 0, handOvers = 0;
  bool sawRight = false, sawLeft = false;
  int lastStep = 0;  // 1 right, -1 left
  s.Run(3.0, [&] {
    if (player->WalkF || player->WalkB) ++walkFrames;
    const int step = player->StepR ? 1 : (player->StepL ? -1 : 0);
    sawRight = sawRight || step == 1;
    sawLeft = sawLeft || step == -1;
    if (step != 0 && lastStep != 0 && step != lastStep) ++handOvers;
    if (step != 0) lastStep = step;
  });
  const Vector3 walked = PelvisPosition(*player) - start;
  EXPECT_GE(walked.z, 5.0f);
  EXPECT_NEAR(PelvisPosition(*player).x, start.x, 1e-3f);  // the fighting line is kept
  EXPECT_GT(walkFrames, 10);
  EXPECT_TRUE(sawRight);
  EXPECT_TRUE(sawLeft);
  EXPECT_GE(handOvers, 4);

  s.driver.stick = {0, 0};
  s.Run(2.0);
  EXPECT_FALSE(player->Fall);
  EXPECT_FALSE(player->Falling);
  EXPECT_GT(PelvisPosition(*player).y, 0.9f * start.y);
  EXPECT_LT(Length(PartBodyVelocity(*player, RagdollCharacter::kPelvis)), 0.5f);
}

TEST(Crouching, StickDownLowersThePelvisAndReleaseStandsBackUp) {
  FightScene s("solo.json");
  RagdollCharacter* player = s.Fighter("Player");
  ASSERT_NE(player, nullptr);
  s.Run(0.5);
  const float standing = PelvisPosition(*player).y;

  // Exactly -0.5 is not a crouch.
  s.driver.stick = {0, -0.5f};
  s.Run(1.0);
  EXPECT_GT(PelvisPosition(*player).y, 0.95f * standing);
  EXPECT_EQ(player->PlayerParts[RagdollCharacter::kRightFoot]->GetComponent<Rigidbody>()->constraints, 0);

  s.driver.stick = {0, -1.0f};
  float lowest = standing;
  s.Run(2.5, [&] { lowest = std::fmin(lowest, PelvisPosition(*player).y); });
  EXPECT_LE(lowest, 0.8f * standing);
  EXPECT_FLOAT_EQ(player->tmpJoystickY, -1.0f);
  EXPECT_EQ(player->PlayerParts[RagdollCharacter::kRightFoot]->GetComponent<Rigidbody>()->constraints, 112);
  EXPECT_EQ(player->PlayerParts[RagdollCharacter::kLeftFoot]->GetComponent<Rigidbody>()->constraints, 112);
  EXPECT_TRUE(DriveIs(player->JointParts[0]->angularXDrive, player->coreStrength, 0));

  s.driver.stick = {0, 0};
  s.Run(2.0);
  EXPECT_GT(PelvisPosition(*player).y, 0.9f * standing);
  EXPECT_FALSE(player->Fall);
  EXPECT_EQ(player->PlayerParts[RagdollCharacter::kRightFoot]->GetComponent<Rigidbody>()->constraints, 0);
  EXPECT_TRUE(DriveIs(player->JointParts[0]->angularXDrive, 500, 10));
}

}  // namespace
}  // namespace fight_test
