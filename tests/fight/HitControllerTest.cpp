// The hit contract on the arena's real fighters and health bars: damage, knock-
// back, death into ragdoll mode, revival, hit stun and haptics.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "FightTestSupport.h"
#include "engine/HapticFeedback.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"

namespace fight_test {
namespace {

// One physics step per frame, so that a push shows up in the next frame.
constexpr float kStepFrame = 0.02f;

// Plays single hits against the fighters of a freshly loaded arena and reads the result from the
// health bar, the body parts and the controller's own fields. TakeHit is used for damage, push and
// death; GiveHit for the once-per-strike list, the stun and the haptic pulse. The tests call the
// two directly, without a fist collision.
class HitContract : public ::testing::Test {
 protected:
  // Order matters: the data path is set before the preferences reload, so they come from the
  // test's own folder, and the haptic record is reset before the level loads, so an engine created
  // during the load is still seen. The test name in the folder keeps the tests apart.
  void SetUp() override {
    dataDir_ = std::filesystem::temp_directory_path() /
               ("ragbrawl-hits-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dataDir_);
    Application::SetDataPath(dataDir_.string());
    PlayerPrefs::Reload();
    PlayerPrefs::DeleteAll();
    HapticFeedback::Reset();
    scene_ = std::make_unique<FightScene>("arena.json");
    scene_->Run(0.5);
    player = scene_->Hits("Player");
    enemy = scene_->Hits("Enemy");
    ASSERT_TRUE(player && enemy);
  }
  void TearDown() override {
    // The scene goes before its data folder does. The error_code overload reports a failed removal
    // without throwing, so leftovers do not fail the test.
    scene_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  float Health(HitController* h) { return StateMachineComponent::Find(h->healthBarFSM)->GetFloat("tempValue"); }
  // Writes the number only; a fighter set to low health dies at its next hit, not here.
  void SetHealth(HitController* h, float v) { StateMachineComponent::Find(h->healthBarFSM)->SetFloat("tempValue", v); }
  GameObject* Part(HitController* h, const char* name) { return h->gameObject()->FindChild(name); }
  void StepFrame() { scene_->engine().RunFrame(kStepFrame); }

  // Momentum along Z that one hit of direction +Z adds to the struck fighter.
  float PushOfOneHit(HitController* target, const char* partName, const Vector3& impulse) {
    GameObject* root = target->gameObject();
    // Momentum is compared across the one step in which the push takes effect. Other forces, such
    // as floor friction, act in that step too, which is why callers compare with a tolerance.
    StepFrame();
    const Vector3 before = Momentum(root);
    GameObject* part = Part(target, partName);
    EXPECT_TRUE(target->TakeHit(part, part->transform().position(), impulse));
    StepFrame();
    return Momentum(root).z - before.z;
  }

  std::filesystem::path dataDir_;
  std::unique_ptr<FightScene> scene_;
  HitController* player = nullptr;
  HitController* enemy = nullptr;
};

TEST_F(HitContract, ALandedHitLowersHealthAndPushesPartAndPelvisWithOneHundredEach) {
  const float push = PushOfOneHit(enemy, "Head", Vector3(0, 0, 30));
  EXPECT_FLOAT_EQ(Health(enemy), 0.85f);
  EXPECT_FALSE(enemy->dead);
  EXPECT_EQ(enemy->forceFactor, 100);
  // 100 on the head, 100 on the pelvis (friction with the floor takes a little).
  EXPECT_NEAR(push, 200.0f, 15.0f);
  EXPECT_EQ(enemy->_tmpRb, Part(enemy, "Head")->GetComponent<Rigidbody>());
}

TEST_F(HitContract, OnlyTheDirectionOfTheImpulseCountsAndVerticalBlowsSparePelvis) {
  struct Case {
    Vector3 impulse;
    float expectedPush;
  } cases[] = {
      {Vector3(0, 0, 0.5f), 200},   // short vector: only its direction matters
      {Vector3(0, 0, 0), 0},        // zero: health drops, nothing is pushed
      {Vector3(0, 50, 0), 0},       // straight up: the part moves up, the pelvis not at all
  };
  // The three hits fall on the same enemy and add up: 0.85, 0.70, 0.55. The zero vector costs as
  // much health as the others.
  float health = 1.0f;
  for (const Case& c : cases) {
    const float push = PushOfOneHit(enemy, "Body", c.impulse);
    health -= 0.15f;
    EXPECT_NEAR(push, c.expectedPush, 15.0f) << c.impulse.y << " " << c.impulse.z;
    EXPECT_NEAR(Health(enemy), health, 1e-5f);
  }
}

// Three refusals: the fighter's own part that is not on its list, a part of another fighter, and
// null. Besides health, _tmpRb must stay null, so a refused contact is not recorded as the struck
// body either.
TEST_F(HitContract, ContactsOnObjectsOutsideTheHitListAreIgnored) {
  GameObject* marker = Part(enemy, "ComMarker");
  GameObject* playerHead = Part(player, "Head");
  EXPECT_FALSE(enemy->TakeHit(marker, marker->transform().position(), Vector3(0, 0, 1)));
  EXPECT_FALSE(enemy->TakeHit(playerHead, playerHead->transform().position(), Vector3(0, 0, 1)));
  EXPECT_FALSE(enemy->TakeHit(nullptr, Vector3(0, 0, 0), Vector3(0, 0, 1)));
  EXPECT_FLOAT_EQ(Health(enemy), 1.0f);
  EXPECT_EQ(enemy->_tmpRb, nullptr);
}

TEST_F(HitContract, TheKillingBlowSendsTheFighterLimpAndPushesWithTwoHundred) {
  LogCapture log;
  SetHealth(enemy, 0.15f);  // the next hit leaves exactly 0, which is no health
  auto* body = static_cast<RagdollCharacter*>(enemy->ragdollCharacter.Get());
  ASSERT_NE(body, nullptr);
  // Death is settled before the push: this same blow empties the bar, raises forceFactor to 200
  // and then pushes body and pelvis with 200 each, 400 in all.
  const float push = PushOfOneHit(enemy, "Body", Vector3(0, 0, 1));
  EXPECT_LE(Health(enemy), 0.0f);
  EXPECT_TRUE(enemy->dead);
  EXPECT_TRUE(enemy->IsDead());
  EXPECT_EQ(enemy->forceFactor, 200);
  EXPECT_NEAR(push, 400.0f, 20.0f);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Enemy SetForce "));
  EXPECT_TRUE(body->isRagdoll);
  EXPECT_FALSE(body->balanced);
  // An opponent's pelvis is set free of the fighting line; its limbs go limp
  // (DriveOff's spring, with the joint friction of a knocked-out body).
  EXPECT_EQ(body->PlayerParts[RagdollCharacter::kPelvis]->GetComponent<Rigidbody>()->constraints, 0);
  EXPECT_TRUE(DriveIs(body->JointParts[0]->angularXDrive, 25, body->knockedOutJointDamper));
  EXPECT_TRUE(DriveIs(body->JointParts[RagdollCharacter::kUpperRightLeg]->angularYZDrive, 25,
                      body->knockedOutJointDamper));
  // Dead fighters take no more hits.
  GameObject* head = Part(enemy, "Head");
  EXPECT_FALSE(enemy->TakeHit(head, head->transform().position(), Vector3(0, 0, 1)));
  EXPECT_LE(Health(enemy), 0.0f);
}

TEST_F(HitContract, AKnockedOutPlayerKeepsItsPelvisOnTheFightingLine) {
  SetHealth(player, 0.1f);
  GameObject* body = Part(player, "Body");
  ASSERT_TRUE(player->TakeHit(body, body->transform().position(), Vector3(0, 0, -1)));
  EXPECT_TRUE(player->dead);
  EXPECT_EQ(static_cast<RagdollCharacter*>(player->ragdollCharacter.Get())->PlayerParts[1]->GetComponent<Rigidbody>()->constraints, 2);
}

TEST_F(HitContract, ReviveBringsTheFighterBackStillPushingWithTwoHundred) {
  SetHealth(enemy, 0.1f);
  GameObject* body = Part(enemy, "Body");
  ASSERT_TRUE(enemy->TakeHit(body, body->transform().position(), Vector3(0, 0, 1)));
  ASSERT_TRUE(enemy->dead);
  enemy->receiveHit = true;
  enemy->Revive();
  EXPECT_FALSE(enemy->dead);
  EXPECT_FALSE(enemy->receiveHit);
  EXPECT_FLOAT_EQ(enemy->receiveHitTimer, enemy->receiveHitTime);
  auto* fighter = static_cast<RagdollCharacter*>(enemy->ragdollCharacter.Get());
  EXPECT_FALSE(fighter->isRagdoll);
  EXPECT_TRUE(fighter->ResetPose);
  EXPECT_TRUE(DriveIs(fighter->JointParts[0]->angularXDrive, fighter->balanceStrength, 0));
  EXPECT_TRUE(DriveIs(fighter->JointParts[RagdollCharacter::kLowerLeftLeg]->angularXDrive, fighter->limbStrength, 0));
  // The health bar is not refilled: the next hit kills again, pushed with 200.
  EXPECT_EQ(enemy->forceFactor, 200);
  const float push = PushOfOneHit(enemy, "Body", Vector3(0, 0, 1));
  EXPECT_NEAR(push, 400.0f, 30.0f);
}

// Die sets the flag alone. Going limp and the rise of forceFactor to 200 belong to the killing
// blow, so both must be absent here.
TEST_F(HitContract, DieMarksDeadWithoutRagdollOrHealthChange) {
  enemy->Die();
  EXPECT_TRUE(enemy->dead);
  EXPECT_FALSE(static_cast<RagdollCharacter*>(enemy->ragdollCharacter.Get())->isRagdoll);
  EXPECT_EQ(enemy->forceFactor, 100);
  EXPECT_FLOAT_EQ(Health(enemy), 1.0f);
}

// GiveHit marks the target as struck, CanHitThisTarget then refuses it, and Attack empties the
// list for the next strike. The mark is per target, so a fighter not yet hit stays open, even the
// striker itself.
TEST_F(HitContract, OneStrikeHitsEachOpponentOnceUntilTheNextAttack) {
  EXPECT_TRUE(player->CanHitThisTarget(enemy));
  player->GiveHit(enemy);
  EXPECT_FALSE(player->CanHitThisTarget(enemy));
  EXPECT_TRUE(player->CanHitThisTarget(player));
  player->Attack();
  EXPECT_TRUE(player->CanHitThisTarget(enemy));
  player->Attack();  // on an empty list: nothing to do
  EXPECT_TRUE(player->hitTargets.empty());
}

// The stun starts at 0 and a second hit lands at 1.0 s. At 1.9 s it still holds and at 2.05 s it
// is over; had the second hit restarted the timer, it would last until 3.0 s.
TEST_F(HitContract, HitStunLastsTwoSecondsOfFrameTimeAndIsNotExtended) {
  player->GiveHit(enemy);
  EXPECT_TRUE(enemy->receiveHit);
  scene_->Run(1.0);
  player->Attack();
  player->GiveHit(enemy);  // a second hit during the stun
  scene_->Run(0.9);
  EXPECT_TRUE(enemy->receiveHit);
  scene_->Run(0.15);
  EXPECT_FALSE(enemy->receiveHit);
  EXPECT_FLOAT_EQ(enemy->receiveHitTimer, enemy->receiveHitTime);

  player->GiveHit(enemy);
  scene_->Run(0.5);
  // Half a second of the stun has passed, yet the timer must read the full 2.0 afterwards, so that
  // the next stun is not cut short.
  enemy->ReciveHit();  // the scene ends a stun at once
  EXPECT_FALSE(enemy->receiveHit);
  EXPECT_FLOAT_EQ(enemy->receiveHitTimer, 2.0f);
}

TEST_F(HitContract, AStunnedEnemyStopsFollowingThePlayer) {
  auto* fighter = static_cast<RagdollCharacter*>(enemy->ragdollCharacter.Get());
  scene_->driver.stick = {0.05f, 0};
  scene_->Run(1.0 / 60.0);
  scene_->driver.stick = {0, 0};
  ASSERT_TRUE(fighter->startFight);
  scene_->Run(0.5);  // the enemy walks toward the player
  EXPECT_LT(PartBodyVelocity(*fighter, RagdollCharacter::kPelvis).z, -0.5f);
  player->GiveHit(enemy);
  // One second is within the two-second stun, so the enemy is still held when its speed is read.
  // It walks toward negative Z, so stopping shows as a velocity above -0.3.
  scene_->Run(1.0);
  EXPECT_GT(PartBodyVelocity(*fighter, RagdollCharacter::kPelvis).z, -0.3f);
}

// A pulse needs a stored hapticToggle of 1 and a struck target whose tag has a pulse. The target's
// tag, not the striker's, picks the strength: a hit on the player gives 0.85 and 0.7, a hit on an
// enemy or boss 1.0 and 0.05.
TEST_F(HitContract, HapticsPlayOnlyWhenSwitchedOnAndWithTheTargetsPulse) {
  struct Case {
    const char* toggle;  // nullptr: never stored
    const char* targetTag;
    int pulses;
    float intensity, sharpness;
  } cases[] = {
      {nullptr, "Enemy", 0, 0, 0},
      {"0", "Enemy", 0, 0, 0},
      {"1", "Enemy", 1, 1.0f, 0.05f},
      {"1", "Boss", 1, 1.0f, 0.05f},
      {"1", "Player", 1, 0.85f, 0.7f},
      {"1", "Untagged", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.toggle ? c.toggle : "absent") + " " + c.targetTag);
    PlayerPrefs::DeleteAll();
    if (c.toggle) PlayerPrefs::SetInt("hapticToggle", std::atoi(c.toggle));
    HapticFeedback::Reset();
    enemy->gameObject()->tag = c.targetTag;
    player->Attack();
    player->GiveHit(enemy);
    // Fatal on a mismatch, because pulses()[0] is read below and an empty list has no such entry.
    ASSERT_EQ(static_cast<int>(HapticFeedback::pulses().size()), c.pulses);
    EXPECT_TRUE(enemy->receiveHit);  // the stun starts whatever the haptics
    if (c.pulses == 0) continue;
    const HapticPulse& p = HapticFeedback::pulses()[0];
    EXPECT_FLOAT_EQ(p.intensity, c.intensity);
    EXPECT_FLOAT_EQ(p.sharpness, c.sharpness);
    EXPECT_TRUE(p.allowFallback);
    EXPECT_EQ(p.controllerId, -1);
  }
  EXPECT_EQ(player->GetHapticInt("hapticToggle"), 1);
  EXPECT_EQ(player->GetHapticInt("neverStored"), 0);
}

TEST_F(HitContract, FirstEnableFindsPelvisBodyAndFighter) {
  EXPECT_EQ(enemy->rb, Part(enemy, "Pelvis")->GetComponent<Rigidbody>());
  EXPECT_EQ(enemy->ragdollCharacter, static_cast<FighterLink*>(enemy->GetComponent<RagdollCharacter>()));
  EXPECT_EQ(enemy->head, &Part(enemy, "Head")->transform());
  EXPECT_TRUE(HapticFeedback::engineCreated());
}

}  // namespace
}  // namespace fight_test
