// Ragdoll mode switching and getting back up, on the real fighter.
#include <gtest/gtest.h>
#include <string>

#include "FightTestSupport.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace fight_test {
namespace {

constexpr int kPhysical[12] = {0, 1, 2, 13, 3, 14, 4, 5, 6, 7, 8, 9};

TEST(RagdollMode, ActivateGoesLimpAndBalanceRetakesOnlyPelvisAndUpperArms) {
  FightScene s("arena.json");
  RagdollCharacter* enemy = s.Fighter("Enemy");
  s.Run(0.5);
  enemy->ActivateRagdoll();
  enemy->ActivateRagdoll();  // twice is the same as once
  EXPECT_TRUE(enemy->isRagdoll);
  EXPECT_FALSE(enemy->balanced);
  for (int part : kPhysical) {
    ConfigurableJoint* j = enemy->PartJoint(part);
    EXPECT_TRUE(DriveIs(j->angularXDrive, 25, 0)) << part;
    EXPECT_TRUE(DriveIs(j->angularYZDrive, 25, 0)) << part;
  }
  s.Run(1.0 / 60.0);
  // The balance step runs for the limp fighter as well and sets its own drives.
  EXPECT_FALSE(DriveIs(enemy->JointParts[1]->angularXDrive, 25, 0));
  for (int part : {0, 4, 5, 6, 7, 8, 9, 13, 14}) EXPECT_TRUE(DriveIs(enemy->PartJoint(part)->angularXDrive, 25, 0)) << part;
}

TEST(RagdollMode, DeactivateRestoresTheNormalDrivesWithoutTouchingConstraints) {
  FightScene s("arena.json");
  RagdollCharacter* enemy = s.Fighter("Enemy");
  s.Run(0.5);
  enemy->ActivateRagdoll();
  EXPECT_EQ(enemy->PartBody(RagdollCharacter::kPelvis)->constraints, 0);
  enemy->DeactivateRagdoll();
  EXPECT_FALSE(enemy->isRagdoll);
  EXPECT_TRUE(enemy->balanced);
  EXPECT_TRUE(enemy->ResetPose);
  EXPECT_TRUE(DriveIs(enemy->JointParts[0]->angularXDrive, enemy->balanceStrength, 0));
  for (int part : kPhysical) {
    if (part == 0) continue;
    EXPECT_TRUE(DriveIs(enemy->PartJoint(part)->angularYZDrive, enemy->limbStrength, 0)) << part;
  }
  EXPECT_EQ(enemy->PartBody(RagdollCharacter::kPelvis)->constraints, 0);  // only the movement step refreezes it
}

TEST(RagdollMode, AlignPlayerMovesThePlayersTrunkOnlyWhoeverAsks) {
  FightScene s("arena.json");
  RagdollCharacter* player = s.Fighter("Player");
  RagdollCharacter* enemy = s.Fighter("Enemy");
  s.Run(0.1);
  GameObject* playerBody = player->PlayerParts[0];
  GameObject* enemyBody = enemy->PlayerParts[0];
  enemyBody->transform().SetPosition(Vector3(0.3f, 1.5f, 4.0f));
  const Vector3 playerBefore = playerBody->transform().position();
  enemy->AlignPlayer();  // through the enemy's component: still the player's trunk moves
  const Vector3 p = playerBody->transform().position();
  EXPECT_FLOAT_EQ(p.x, 0.3f);
  EXPECT_FLOAT_EQ(p.y, 1.5f);
  EXPECT_FLOAT_EQ(p.z, playerBefore.z);
  EXPECT_FLOAT_EQ(enemyBody->transform().position().z, 4.0f);

  // With no opponent there is nothing to align with: nothing moves.
  FightScene solo("solo.json");
  RagdollCharacter* lone = solo.Fighter("Player");
  solo.Run(0.1);
  const Vector3 before = lone->PlayerParts[0]->transform().position();
  lone->AlignPlayer();
  EXPECT_EQ(lone->PlayerParts[0]->transform().position(), before);
}

TEST(RagdollMode, ShowCharacterPoseFreezesEveryBodyAndGravityDoesNotWakeThem) {
  FightScene s("solo.json");
  RagdollCharacter* player = s.Fighter("Player");
  s.Run(0.5);
  LogCapture log;
  player->ShowCharacterPose();
  EXPECT_TRUE(log.Contains("-*-*-*--*-*- Set POSE -*-*-*-*-*-**-*-"));
  player->SetGravity(true);
  const Vector3 before = PelvisPosition(*player);
  s.Run(1.0);
  for (int part : kPhysical) EXPECT_TRUE(player->PartBody(part)->isKinematic) << part;
  EXPECT_LT(Distance(PelvisPosition(*player), before), 1e-4f);
  player->SetGravity(false);
  for (int part : kPhysical) EXPECT_FALSE(player->PartBody(part)->useGravity) << part;
}

// Knocked down (the pelvis below half its standing height), the fighter gets
// back on its feet once its drives return while it has not come to lie flat:
// after a limp slump, and after a backward shove when the drives come back as
// it folds. Whether a fall ends lying flat is chaotic (a 300 N s backward shove
// and three limp seconds end flat or sitting depending on the solver's order);
// a fighter that lies flat runs the arm push instead, tested below. Margins: the
// slump and 100 to 200 N s shoves rise within 0.3 to 2 s at 2, 3 and 4 solver
// substeps; the test allows 4 s.
struct KnockDown {
  const char* name;
  float shove;          // impulse on the trunk along Z when the fighter goes limp
  bool backAsItFolds;  // drives return as soon as the pelvis is below half height, not after 3 s
};

class GettingUp : public ::testing::TestWithParam<KnockDown> {};

TEST_P(GettingUp, AfterDeactivateTheFighterStandsAgain) {
  const KnockDown k = GetParam();
  FightScene s("solo.json");
  RagdollCharacter* player = s.Fighter("Player");
  s.Run(1.0);
  const float standing = PelvisPosition(*player).y;
  player->ActivateRagdoll();
  if (k.shove != 0) player->PartBody(RagdollCharacter::kBody)->AddForce(Vector3(0, 0, k.shove), ForceMode::Impulse);
  float lowest = standing;
  bool back = false;
  s.Run(3.0, [&] {
    lowest = std::fmin(lowest, PelvisPosition(*player).y);
    if (k.backAsItFolds && !back && lowest < 0.5f * standing) {
      player->DeactivateRagdoll();
      back = true;
    }
  });
  EXPECT_LT(lowest, 0.5f * standing);
  if (!back) player->DeactivateRagdoll();
  s.Run(4.0);
  int down = 0;
  s.Run(2.0, [&] {
    if (player->Fall || PelvisPosition(*player).y < 0.9f * standing) ++down;
  });
  EXPECT_EQ(down, 0);
}

INSTANTIATE_TEST_SUITE_P(KnockDowns, GettingUp,
                         ::testing::Values(KnockDown{"ThreeSecondsLimp", 0, false},
                                           KnockDown{"ShovedBackward", -150, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GettingUp, AShoveWithoutRagdollIsCaughtBySteps) {
  FightScene s("solo.json");
  RagdollCharacter* player = s.Fighter("Player");
  s.Run(1.0);
  const float standing = PelvisPosition(*player).y;
  player->PartBody(RagdollCharacter::kBody)->AddForce(Vector3(0, 0, 200), ForceMode::Impulse);
  bool stepped = false;
  s.Run(1.0, [&] { stepped = stepped || player->StepR || player->StepL; });
  EXPECT_TRUE(stepped);
  s.Run(2.0);
  EXPECT_FALSE(player->Fall);
  EXPECT_GT(PelvisPosition(*player).y, 0.9f * standing);
}

// Flat on its face: a quarter turn forward.
void LayFaceDown(RagdollCharacter& f) {
  LayDown(f, AngleAxis(PelvisForwardZ(f) >= 0 ? 90.0f : -90.0f, Vector3(1, 0, 0)));
}

// Lying flat on the face the fighter runs the arm push of the stand-up logic:
// the arms stiffen and swing against the floor every frame. It is laid down
// rather than shoved over, because whether a shove ends flat is chaotic.
TEST(GettingUp, LyingFlatPushesWithTheArms) {
  FightScene s("solo.json");
  RagdollCharacter* player = s.Fighter("Player");
  s.Run(1.0);
  player->ActivateRagdoll();
  LayFaceDown(*player);
  s.Run(1.0);
  ASSERT_TRUE(player->Fall);
  player->DeactivateRagdoll();
  float swing = 0;
  int pushingFrames = 0;
  s.Run(2.0, [&] {
    if (!player->Fall) return;
    if (DriveIs(player->JointParts[2]->angularXDrive, 320, 0) && DriveIs(player->JointParts[3]->angularYZDrive, 320, 0))
      ++pushingFrames;
    swing = std::fmax(swing, std::fabs(player->JointParts[2]->targetRotation.x));
  });
  EXPECT_GT(pushingFrames, 60);
  EXPECT_GT(swing, 0.5f);
  // Lying drops the hip drive whatever the balance step set before.
  if (player->Fall) {
    EXPECT_TRUE(DriveIs(player->JointParts[1]->angularXDrive, 0, 0));
  }
}

// A knocked-out fighter lies limp wherever it fell: no joint gets a drive or a
// target from the balance step (each keeps DriveOff's spring, with the joint
// friction of a knocked-out body, growing as it settles), so it neither sits up nor beats its arms
// against the floor, and it stays down. With the setting off, the balance step
// drives its hip and arms as it does for the living.
TEST(KnockedOut, LiesLimpWhereverItFalls) {
  struct Pose {
    const char* name;
    float pitch, roll;  // degrees, forward about X and sideways about Z
  };
  for (const bool limp : {true, false}) {
    for (const Pose& pose : {Pose{"on its face", 90, 0}, Pose{"on its back", -90, 0}, Pose{"on its side", 0, 90},
                             Pose{"half sitting", -45, 0}}) {
      SCOPED_TRACE(std::string(pose.name) + (limp ? ", limp" : ", balance on"));
      FightScene s("solo.json");
      RagdollCharacter* player = s.Fighter("Player");
      player->limpWhenKnockedOut = limp;
      s.Run(1.0);
      const float facing = PelvisForwardZ(*player) >= 0 ? 1.0f : -1.0f;
      LayDown(*player, AngleAxis(pose.roll, Vector3(0, 0, 1)) * AngleAxis(facing * pose.pitch, Vector3(1, 0, 0)));
      s.Hits("Player")->SetForce();
      ASSERT_TRUE(player->KnockedOut() == limp);
      const Quaternion armTarget = player->JointParts[2]->targetRotation;
      int drivenFrames = 0;
      float highestPelvis = 0;
      const double start = s.time();
      s.Run(4.0, [&] {
        // Its joint friction: the knocked-out one until it settles, the settled
        // one after (its first limp frame may come a frame after the blow).
        const double since = s.time() - start, frame = 1.0 / 60;
        const float friction = since < player->knockedOutSettleAfter ? player->knockedOutJointDamper
                               : since > player->knockedOutSettleAfter + player->knockedOutSettleSeconds + frame
                                   ? player->knockedOutSettledJointDamper
                                   : -1;
        for (int part : kPhysical) {
          const ConfigurableJoint* j = player->PartJoint(part);
          const float damper = limp ? friction : 0.0f;
          if (damper < 0) continue;  // growing
          if (!DriveIs(j->angularXDrive, 25, damper) || !DriveIs(j->angularYZDrive, 25, damper)) ++drivenFrames;
        }
        if (player->JointParts[2]->targetRotation != armTarget) ++drivenFrames;
        if (s.time() - start >= 1.0) highestPelvis = std::fmax(highestPelvis, PelvisPosition(*player).y);
      });
      if (!limp) {
        EXPECT_GT(drivenFrames, 0);
        continue;
      }
      EXPECT_EQ(drivenFrames, 0);
      EXPECT_LT(highestPelvis, 0.4f);
    }
  }
}

// A revival hands the fighter back to the balance step.
TEST(KnockedOut, ARevivalDrivesTheBodyAgain) {
  FightScene s("solo.json");
  RagdollCharacter* player = s.Fighter("Player");
  s.Run(1.0);
  s.Hits("Player")->SetForce();
  s.Run(1.0);
  ASSERT_TRUE(player->KnockedOut());
  ASSERT_TRUE(DriveIs(player->JointParts[1]->angularXDrive, 25, player->knockedOutJointDamper));
  s.Hits("Player")->Revive();
  EXPECT_FALSE(player->KnockedOut());
  s.Run(1.0 / 60.0);
  EXPECT_FALSE(DriveIs(player->JointParts[1]->angularXDrive, 25, player->knockedOutJointDamper));
  EXPECT_FALSE(DriveIs(player->JointParts[1]->angularXDrive, 25, 0));
}

}  // namespace
}  // namespace fight_test
