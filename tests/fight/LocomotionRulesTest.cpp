// The rules of locomotion one call at a time on the real fighter: the joint
// target helper, the crouch threshold and the enemy's follow-and-pause rule.
#include <gtest/gtest.h>

#include <cmath>

#include "FightTestSupport.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "fighter/ConfigurableJointExtensions.h"

namespace fight_test {
namespace {

bool SameRotation(const Quaternion& a, const Quaternion& b) {
  const Quaternion na = glm::normalize(a), nb = glm::normalize(b);
  return std::fabs(glm::dot(na, nb)) > 0.9999f;
}

struct TargetCase {
  const char* name;
  Vector3 axis, secondaryAxis;
  bool world;
  Quaternion target, start;
  Quaternion expected;
};

TEST(JointTargets, TheWantedTurnIsExpressedInTheJointFrame) {
  FightScene s("solo.json");
  ConfigurableJoint* joint = s.Fighter("Player")->JointParts[RagdollCharacter::kPelvis];
  const Quaternion turn30 = AngleAxis(30, kVectorUp);
  const Quaternion tilt20 = AngleAxis(20, Vector3(1, 0, 0));
  const TargetCase cases[] = {
      // Joint frame equal to the body frame: local difference is target^-1 * start.
      {"local, plain frame", {1, 0, 0}, {0, 1, 0}, false, turn30, IdentityQuat(), AngleAxis(-30, kVectorUp)},
      {"local, back to start", {1, 0, 0}, {0, 1, 0}, false, tilt20, tilt20, IdentityQuat()},
      // World space: start * target^-1.
      {"world, plain frame", {1, 0, 0}, {0, 1, 0}, true, turn30, tilt20, tilt20 * Inverse(turn30)},
      // Axis along body Y, secondary along Z: the joint's third axis is body X,
      // so a turn about body X becomes a turn about the joint frame's Z.
      {"local, turned frame", {0, 1, 0}, {0, 0, 1}, false, AngleAxis(-90, Vector3(1, 0, 0)), IdentityQuat(),
       AngleAxis(90, Vector3(0, 0, 1))},
  };
  for (const TargetCase& c : cases) {
    joint->axis = c.axis;
    joint->secondaryAxis = c.secondaryAxis;
    joint->configuredInWorldSpace = c.world;
    LogCapture log;
    if (c.world)
      ConfigurableJointExtensions::SetTargetRotation(joint, c.target, c.start);
    else
      ConfigurableJointExtensions::SetTargetRotationLocal(joint, c.target, c.start);
    EXPECT_TRUE(SameRotation(joint->targetRotation, c.expected)) << c.name;
    EXPECT_TRUE(log.entries().empty()) << c.name;
  }
}

TEST(JointTargets, TheWrongSpaceIsLoggedAndTheTargetStillSet) {
  FightScene s("solo.json");
  ConfigurableJoint* joint = s.Fighter("Player")->JointParts[RagdollCharacter::kPelvis];
  joint->axis = {1, 0, 0};
  joint->secondaryAxis = {0, 1, 0};
  const Quaternion turn = AngleAxis(40, kVectorUp);
  {
    joint->configuredInWorldSpace = true;
    joint->targetRotation = IdentityQuat();
    LogCapture log;
    ConfigurableJointExtensions::SetTargetRotationLocal(joint, turn, IdentityQuat());
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "SetTargetRotationLocal should not be used with joints that are configured in world space. "
                             "For world space joints, use SetTargetRotation."));
    EXPECT_TRUE(SameRotation(joint->targetRotation, Inverse(turn)));  // local formula used anyway
  }
  {
    joint->configuredInWorldSpace = false;
    joint->targetRotation = IdentityQuat();
    LogCapture log;
    ConfigurableJointExtensions::SetTargetRotation(joint, turn, AngleAxis(10, Vector3(1, 0, 0)));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "SetTargetRotation must be used with joints that are configured in world space. For local "
                             "space joints, use SetTargetRotationLocal."));
    EXPECT_TRUE(SameRotation(joint->targetRotation, AngleAxis(10, Vector3(1, 0, 0)) * Inverse(turn)));
  }
}

struct CrouchCase {
  float stickY;
  bool crouches;
};

class CrouchThreshold : public ::testing::TestWithParam<CrouchCase> {};

TEST_P(CrouchThreshold, OnlyBelowMinusHalfPressesDownAndStiffens) {
  const CrouchCase c = GetParam();
  FightScene s("solo.json");
  RagdollCharacter* player = s.Fighter("Player");
  s.driver.stick = {0, c.stickY};
  s.Run(0.1);
  Rigidbody* pelvis = player->PlayerParts[RagdollCharacter::kPelvis]->GetComponent<Rigidbody>();
  pelvis->SetVelocity(Vector3(0, 0.25f, 0));
  player->PlayerCrouch();
  EXPECT_FLOAT_EQ(player->tmpJoystickY, c.stickY);
  const int footFreeze = c.crouches ? 112 : 0;
  for (int foot : {RagdollCharacter::kRightFoot, RagdollCharacter::kLeftFoot})
    EXPECT_EQ(static_cast<int>(player->PlayerParts[static_cast<size_t>(foot)]->GetComponent<Rigidbody>()->constraints),
              footFreeze);
  const bool pelvisRotationFrozen = (static_cast<int>(pelvis->constraints) & 112) == 112;
  EXPECT_EQ(pelvisRotationFrozen, c.crouches);
  EXPECT_EQ(static_cast<int>(pelvis->constraints) & 2, 2);  // still on the fighting line
  ConfigurableJoint* body = player->JointParts[RagdollCharacter::kBody];
  ConfigurableJoint* hip = player->JointParts[RagdollCharacter::kPelvis];
  if (c.crouches) {
    EXPECT_NEAR(pelvis->velocity().y, player->moveSpeed * c.stickY, 1e-4f);
    EXPECT_TRUE(DriveIs(body->angularXDrive, player->coreStrength, 0));
    EXPECT_TRUE(DriveIs(hip->angularYZDrive, player->coreStrength, 0));
  } else {
    EXPECT_NEAR(pelvis->velocity().y, 0.25f, 1e-4f);
    EXPECT_TRUE(DriveIs(body->angularYZDrive, 500, 10));
    EXPECT_TRUE(DriveIs(hip->angularXDrive, player->pelvisStrength, 100));
  }
}

INSTANTIATE_TEST_SUITE_P(Stick, CrouchThreshold,
                         ::testing::Values(CrouchCase{-0.5f, false}, CrouchCase{-0.51f, true}, CrouchCase{-1.0f, true},
                                           CrouchCase{0.3f, false}));

struct FollowCase {
  const char* name;
  float distance;
  float timerBefore;
  bool stunned;
  float timerAfter;  // < 0: the timer minus one frame time
  bool walks;
};

TEST(EnemyFollow, WalksUnlessCloseOrPausedOrStunned) {
  FightScene s("arena.json");
  s.Run(0.2);  // references found; the fight is not armed, so nothing else drives the pelvis
  RagdollCharacter* player = s.Fighter("Player");
  RagdollCharacter* enemy = s.Fighter("Enemy");
  HitController* enemyHits = s.Hits("Enemy");
  Rigidbody* pelvis = enemy->PlayerParts[RagdollCharacter::kPelvis]->GetComponent<Rigidbody>();
  const float fz = PelvisForwardZ(*enemy);
  ASSERT_LT(fz, -0.9f);  // built facing the player, back along Z
  const FollowCase cases[] = {
      {"exactly two apart re-arms the pause", 2.0f, 0.0f, false, 3.0f, false},
      {"close re-arms a running pause", 1.0f, 1.5f, false, 3.0f, false},
      {"apart while paused counts down", 2.01f, 1.0f, false, -1, false},
      {"apart after the pause walks", 5.0f, 0.0f, false, 0.0f, true},
      {"stunned neither walks nor counts", 5.0f, 1.0f, true, 1.0f, false},
  };
  for (const FollowCase& c : cases) {
    player->COM = Vector3(0, 1, 0);
    enemy->COM = Vector3(0, 1, c.distance);
    enemy->followPlayerTimer = c.timerBefore;
    enemyHits->receiveHit = c.stunned;
    pelvis->SetVelocity(Vector3(0, 0.5f, 0));
    enemy->PlayerMovement();
    const float expectedTimer = c.timerAfter < 0 ? c.timerBefore - Time::deltaTime() : c.timerAfter;
    EXPECT_NEAR(enemy->followPlayerTimer, expectedTimer, 1e-6f) << c.name;
    const Vector3 v = pelvis->velocity();
    EXPECT_NEAR(v.y, 0.5f, 1e-5f) << c.name;
    EXPECT_NEAR(v.z, c.walks ? enemy->moveSpeed * 0.3f * fz : 0.0f, 1e-4f) << c.name;
    EXPECT_EQ(static_cast<int>(pelvis->constraints), 2) << c.name;
  }
}

// Facing turns a fighter about the vertical only: an opponent lying at its feet
// or flung above it gives the same pelvis target as one standing level with it,
// for the player and for the enemy (which shares the player's look direction).
TEST(FacingRule, TheOpponentsHeightDoesNotPitchThePelvis) {
  FightScene s("arena.json");
  s.Run(0.2);  // references found
  RagdollCharacter* fighters[] = {s.Fighter("Player"), s.Fighter("Enemy")};
  GameObject* playerMarker = fighters[0]->PlayerParts[RagdollCharacter::kComMarker];
  GameObject* enemyMarker = fighters[1]->PlayerParts[RagdollCharacter::kComMarker];
  struct HeightCase {
    const char* name;
    float enemyZ, enemyY;  // the player's marker stands at (0, 0.9, 0)
  };
  for (RagdollCharacter* self : fighters) {
    ConfigurableJoint* joint = self->JointParts[RagdollCharacter::kPelvis];
    for (float z : {1.2f, -1.2f}) {  // the opponent ahead, then passed behind
      playerMarker->transform().SetPosition(Vector3(0, 0.9f, 0));
      enemyMarker->transform().SetPosition(Vector3(0, 0.9f, z));
      self->PlayerRotation();
      const Quaternion level = joint->targetRotation;
      const HeightCase cases[] = {{"lying at its feet", z, 0.15f}, {"flung above", z, 2.5f}};
      for (const HeightCase& c : cases) {
        enemyMarker->transform().SetPosition(Vector3(0, c.enemyY, c.enemyZ));
        self->PlayerRotation();
        EXPECT_TRUE(SameRotation(joint->targetRotation, level))
            << self->name() << ", opponent at z " << z << ", " << c.name;
      }
      // Straight above or below: no direction to turn to, the facing stays.
      enemyMarker->transform().SetPosition(Vector3(0, 0.2f, 0));
      self->PlayerRotation();
      EXPECT_TRUE(SameRotation(joint->targetRotation, level)) << self->name() << ", straight below";
    }
    // Passing the opponent turns the fighter round.
    enemyMarker->transform().SetPosition(Vector3(0, 0.9f, 1.2f));
    self->PlayerRotation();
    const Quaternion ahead = joint->targetRotation;
    enemyMarker->transform().SetPosition(Vector3(0, 0.9f, -1.2f));
    self->PlayerRotation();
    EXPECT_FALSE(SameRotation(joint->targetRotation, ahead)) << self->name();
  }
}

}  // namespace
}  // namespace fight_test
