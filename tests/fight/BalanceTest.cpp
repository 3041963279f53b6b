// Set-up, the balance decision, the stepping cycle and the frame loop's keys on
// the real fighter template. The balance and stepping cases place the body
// parts by hand (no physics step runs in between) so each rule shows alone.
#include <gtest/gtest.h>

#include "FightTestSupport.h"

namespace fight_test {
namespace {

// The tag is pasted into the JSON text as it stands, so it must not contain quotes or backslashes.
Json LevelWithTaggedFighter(const std::string& tag) {
  return Json::parse(R"({"objects": [{"template": "Fighter", "name": "F", "tag": ")" + tag + R"("}]})");
}

// A boss shares the enemy's marker tag, and a tag with no fighting role leaves the marker
// untagged. Each case loads its own scene, because the marker gets its tag during set-up.
TEST(SetUp, MarkerTagFollowsTheRole) {
  const struct {
    const char* tag;
    const char* markerTag;
  } cases[] = {{"Player", "PlayerCOM"}, {"Enemy", "EnemyCOM"}, {"Boss", "EnemyCOM"}, {"Dummy", "Untagged"}};
  for (const auto& c : cases) {
    FightScene s(LevelWithTaggedFighter(c.tag), c.tag);
    EXPECT_EQ(s.Fighter("F")->PlayerParts[RagdollCharacter::kComMarker]->tag, c.markerTag) << c.tag;
  }
}

TEST(SetUp, PresetsBodySettingsAndStartTargets) {
  FightScene s("solo.json");
  RagdollCharacter* f = s.Fighter("Player");
  // The drive is held by reference, so the loop reads the fighter's own presets and not copies.
  // Rows that name a strength check that the preset was derived from that field.
  const struct {
    const JointDrive& drive;
    float spring, damper;
  } presets[] = {
      {f->Spring0, 0, 0},         {f->Spring150, 150, 0},   {f->Spring300, 300, 100},
      {f->Spring320, 320, 0},     {f->Spring500, 500, 10},  {f->LegSpring300, 300, 0},
      {f->LegSpring600, 600, 10}, {f->DriveOff, 25, 0},     {f->BalanceOn, f->balanceStrength, 0},
      {f->PoseOn, f->limbStrength, 0}, {f->LegStiffness, f->legStrength, 0},
      {f->CoreStiffness, f->coreStrength, 0}, {f->PelvisStiffness, f->pelvisStrength, 100},
  };
  for (const auto& p : presets) EXPECT_TRUE(DriveIs(p.drive, p.spring, p.damper)) << p.spring;
  // Strengths are read once: changing them later leaves the presets alone.
  const float before = f->BalanceOn.positionSpring;
  // Both strengths change after set-up. If a preset were computed on use, its spring would now be
  // 1.
  f->balanceStrength = 1;
  f->pelvisStrength = 1;
  EXPECT_EQ(f->BalanceOn.positionSpring, before);
  EXPECT_NE(f->PelvisStiffness.positionSpring, 1.0f);

  for (int part : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14})
    EXPECT_EQ(f->PartBody(part)->collisionDetectionMode, 1) << part;
  EXPECT_EQ(f->PartBody(RagdollCharacter::kPelvis)->constraints, 2);
  for (int part : {2, 3, 13, 14})
    EXPECT_FALSE(f->Part(part)->GetComponent<Collider>()->material.has_value()) << part;
  EXPECT_EQ(f->HeadObject, f->gameObject()->FindChild("Head"));
  // The start target is taken from the joint's own target rotation. The stepping code eases a
  // resting leg back to such a start target, so it has to hold the template's pose.
  EXPECT_EQ(f->StartUpperRightLegTarget, f->PartJoint(RagdollCharacter::kUpperRightLeg)->targetRotation);
  EXPECT_EQ(f->BodyTarget, IdentityQuat());
  // Defaults the scene does not set.
  EXPECT_FLOAT_EQ(f->punchForce, 15);
  EXPECT_EQ(f->punchRight, "e");
  EXPECT_EQ(f->kickLeft, "z");
  EXPECT_TRUE(f->canPunch);
  // All four components are zero, which differs from the identity (0, 0, 0, 1) that BodyTarget
  // starts with.
  EXPECT_EQ(f->HeadTarget, Quat(0, 0, 0, 0));
}

// Balance with the parts placed by hand.
class BalanceStep : public ::testing::Test {
 protected:
  // One frame lets the fighter finish its set-up. After that the tests call Balance or LegsMoving
  // directly, so no physics moves the parts between placing and checking.
  void SetUp() override {
    scene_ = std::make_unique<FightScene>("solo.json");
    f = scene_->Fighter("Player");
    scene_->Run(1.0 / 60.0);
  }
  // Lines the parts up on x = 0, so only z and height matter. The sign of `facing` turns the
  // pelvis to look along +Z or -Z. Lying lowers the pelvis to 0.2 and the trunk to 0.15, where
  // standing has them at 0.9 and 1.25.
  void Place(float facing, float marker, float rightFoot, float leftFoot, bool lying = false) {
    f->Part(RagdollCharacter::kPelvis)->transform().SetRotation(facing > 0 ? IdentityQuat() : Euler(0, 180, 0));
    auto setZ = [this](int part, float z, float y) {
      f->Part(part)->transform().SetPosition(Vector3(0, y, z));
    };
    setZ(RagdollCharacter::kComMarker, marker, 0.8f);
    setZ(RagdollCharacter::kRightFoot, rightFoot, 0.05f);
    setZ(RagdollCharacter::kLeftFoot, leftFoot, 0.05f);
    setZ(RagdollCharacter::kPelvis, 0, lying ? 0.2f : 0.9f);
    setZ(RagdollCharacter::kBody, 0, lying ? 0.15f : 1.25f);
  }
  std::unique_ptr<FightScene> scene_;
  // Owned by the scene above, so it is valid only as long as scene_ is.
  RagdollCharacter* f = nullptr;
};

// The marker is compared with the foot furthest out on its side. At 0.6 it is 0.5 past the front
// foot at 0.1, more than the FallFactor of 0.4, so the fighter falls. Backwards, 0.55 past the
// foot is still held and 0.65 is not; even with a FallFactor of 0, being 0.1 behind is no fall.
TEST_F(BalanceStep, WalkingIntentAndFallingFromMarkerAndFeet) {
  const struct {
    const char* what;
    float fallFactor, facing, marker, right, left;
    bool walkF, walkB, falling;
  } cases[] = {
      {"between the feet", 0.4f, 1, 0.0f, 0.1f, -0.1f, false, false, false},
      {"ahead", 0.4f, 1, 0.3f, 0.1f, -0.1f, true, false, false},
      {"far ahead", 0.4f, 1, 0.6f, 0.1f, -0.1f, true, false, true},
      {"behind", 0.4f, 1, -0.3f, 0.1f, -0.1f, false, true, false},
      {"behind, within the wider back tolerance", 0.4f, 1, -0.65f, 0.1f, -0.1f, false, true, false},
      {"far behind", 0.4f, 1, -0.75f, 0.1f, -0.1f, false, true, true},
      {"level with a foot", 0.4f, 1, 0.1f, 0.1f, -0.1f, false, false, false},
      {"ahead in world, facing back", 0.4f, -1, 0.3f, 0.1f, -0.1f, false, true, false},
      {"zero tolerance, 0.1 ahead", 0.0f, 1, 0.2f, 0.1f, 0.1f, true, false, true},
      {"zero tolerance, 0.1 behind", 0.0f, 1, 0.0f, 0.1f, 0.1f, false, true, false},
  };
  // The rows share one fighter, so Balance has to clear what the row before it set: "behind"
  // follows "far ahead" and must lose both WalkF and Falling.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    f->FallFactor = c.fallFactor;
    Place(c.facing, c.marker, c.right, c.left);
    f->Balance();
    EXPECT_EQ(f->WalkF, c.walkF);
    EXPECT_EQ(f->WalkB, c.walkB);
    EXPECT_EQ(f->Falling, c.falling);
    EXPECT_FALSE(f->Fall);
    // LegsHeight is the gain that LegsMoving applies to its increments, so a falling fighter takes
    // steps five times as large.
    EXPECT_EQ(f->LegsHeight, c.falling ? 5 : 1);
    // The hip goes limp in a fall and otherwise gets the PelvisStiffness preset, whose damper is
    // 100.
    const float hip = c.falling ? 0 : f->pelvisStrength;
    EXPECT_TRUE(DriveIs(f->JointParts[1]->angularYZDrive, hip, c.falling ? 0 : 100));
    if (!c.falling) {
      EXPECT_TRUE(DriveIs(f->JointParts[2]->angularXDrive, 0, 0));
      EXPECT_TRUE(DriveIs(f->JointParts[3]->angularYZDrive, 150, 0));
    }
  }
}

// Each call covers a part of the way given by the fixed step times 6. With steps of 0.02 s that is
// 0.12, so one call from no tilt moves x to about -0.012.
TEST_F(BalanceStep, TrunkTiltEasesByTheFixedStep) {
  f->JointParts[0]->targetRotation = IdentityQuat();
  Place(1, 0.3f, 0.1f, -0.1f);  // ahead: toward no tilt
  f->Balance();
  EXPECT_EQ(f->JointParts[0]->targetRotation, IdentityQuat());
  Place(1, -0.3f, 0.1f, -0.1f);  // behind: toward (-0.1, y, z, w)
  f->Balance();
  const Quaternion expected = NLerp(IdentityQuat(), Quat(-0.1f, 0, 0, 1), Time::fixedDeltaTime() * 6);
  EXPECT_NEAR(f->JointParts[0]->targetRotation.x, expected.x, 1e-6f);
  EXPECT_NEAR(f->JointParts[0]->targetRotation.w, expected.w, 1e-6f);
}

TEST_F(BalanceStep, LyingPushesTheArmsUpToTheirLimit) {
  Place(1, 0.3f, 0.1f, -0.1f, /*lying=*/true);
  // The steady branch and the lying branch both run in the same call, in that order, so the
  // expected value is first eased and then pushed.
  f->JointParts[2]->targetRotation = Quat(1.68f, 0, 0, 1);
  f->JointParts[3]->targetRotation = Quat(1.7f, 0, 0, 1);
  f->Balance();
  EXPECT_TRUE(f->Fall);
  EXPECT_TRUE(DriveIs(f->JointParts[1]->angularXDrive, 0, 0));  // lying wins over the steady hip
  EXPECT_TRUE(DriveIs(f->JointParts[2]->angularXDrive, 320, 0));
  // The steady branch eased them toward 0 first; below 1.7 the push adds 0.07.
  const float eased = NLerp(Quat(1.68f, 0, 0, 1), Quat(0, 0, 0, 1), Time::fixedDeltaTime() * 6).x;
  EXPECT_NEAR(f->JointParts[2]->targetRotation.x, eased + 0.07f, 1e-5f);

  // Upside down (pelvis above the trunk) also counts as lying; behind the feet
  // the arms swing the other way.
  Place(1, -0.3f, 0.1f, -0.1f, true);
  // At 0.5 the pelvis is well off the ground, but the trunk stays at 0.15 below it, so it is the
  // order of heights that marks the fighter as lying.
  f->Part(RagdollCharacter::kPelvis)->transform().SetPosition(Vector3(0, 0.5f, 0));
  f->JointParts[2]->targetRotation = IdentityQuat();
  f->Balance();
  EXPECT_TRUE(f->Fall);
  // Easing from the identity to itself gives x = 0, which leaves the backward push of -0.09 alone.
  const float easedBack = NLerp(IdentityQuat(), IdentityQuat(), 1).x;
  EXPECT_NEAR(f->JointParts[2]->targetRotation.x, easedBack - 0.09f, 1e-5f);
}

TEST_F(BalanceStep, CentreOfMassIsTheMassWeightedMeanOfTheTwelveOrigins) {
  Vector3 sum(0, 0, 0);
  float mass = 0;
  // Recomputes the mean independently from the jointed parts: each origin is weighted by its
  // body's mass, and the sum is divided by the total mass.
  for (ConfigurableJoint* j : f->JointParts) {
    const float m = j->GetComponent<Rigidbody>()->mass;
    sum += m * j->transform().position();
    mass += m;
  }
  f->Calculate_COM();
  EXPECT_LT(Distance(f->COM, sum / mass), 1e-5f);
  // The head and hands are not part of the sum.
  const Vector3 com = f->COM;
  // Moving the head this far would shift the result clearly if it had any weight, so exact
  // equality is a fair test.
  f->Head->gameObject()->transform().SetPosition(Vector3(5, 5, 5));
  f->Calculate_COM();
  EXPECT_EQ(f->COM, com);
}

// The stepping cycle, one physics step per call.
class Stepping : public BalanceStep {
 protected:
  // Reads the x component of any joint's target, by index into JointParts; the tests use it for
  // the shin at index 5 as well as the thighs at 4 and 7.
  float ThighX(int joint) { return f->JointParts[static_cast<size_t>(joint)]->targetRotation.x; }
};

TEST_F(Stepping, FirstStepIsTheBackFootThenStepsHandOverEveryTimeStep) {
  Place(1, 0.3f, -0.1f, 0.1f);  // the right foot is behind
  f->WalkF = true;
  f->LegsHeight = 1;
  f->TimeStep = 0.05f;  // 0.02 s steps: a step lasts three physics steps
  f->JointParts[4]->targetRotation = IdentityQuat();
  f->LegsMoving();
  EXPECT_TRUE(f->StepR);
  EXPECT_FALSE(f->StepL);
  EXPECT_TRUE(f->Flag_Leg_R && f->Flag_Leg_L);
  EXPECT_NEAR(ThighX(4), 0.07f, 1e-6f);
  f->LegsMoving();
  EXPECT_NEAR(ThighX(4), 0.14f, 1e-6f);  // increments accumulate, unnormalised
  // The right step ends at its third call, and the left one starts within that same call, so no
  // physics step passes without a stepping leg while walking goes on.
  f->LegsMoving();                        // 0.06 > 0.05: hand-over in the same step
  EXPECT_FALSE(f->StepR);
  EXPECT_TRUE(f->StepL);
  EXPECT_FLOAT_EQ(f->Step_R_Time, 0);
  EXPECT_GT(f->Step_L_Time, 0);  // the left step already ran once
  // Walking stopped: the step that ends hands over to nothing.
  f->WalkF = false;
  // The left step has already run once, so these two calls bring it to 0.06, past TimeStep. With
  // WalkF off, no new step follows.
  f->LegsMoving();
  f->LegsMoving();
  EXPECT_FALSE(f->StepL);
  EXPECT_FALSE(f->StepR);
}

TEST_F(Stepping, IncrementsPerWalkingDirectionAndGain) {
  const struct {
    bool forward;
    float gain;
    float thigh, shin, otherThigh;
  } cases[] = {
      {true, 1, 0.07f, -0.08f, -0.01f},
      {true, 5, 0.35f, -0.4f, -0.05f},
      {false, 1, 0.0f, -0.12f, 0.01f},
  };
  for (const auto& c : cases) {
    // The first step goes to the foot that trails in the walking direction. The feet are therefore
    // swapped for walking backwards, so that both directions start with the right leg.
    Place(1, 0, c.forward ? -0.1f : 0.1f, c.forward ? 0.1f : -0.1f);
    // Without this reset the step and timers of the previous row would carry on, and no first step
    // would be chosen.
    f->StepR = f->StepL = f->Flag_Leg_R = f->Flag_Leg_L = false;
    f->Step_R_Time = f->Step_L_Time = 0;
    f->WalkF = c.forward;
    f->WalkB = !c.forward;
    // The gain multiplies every increment: 5 turns 0.07, -0.08 and -0.01 into 0.35, -0.4 and
    // -0.05.
    f->LegsHeight = c.gain;
    // Long enough that the single call below can't end the step and hand over.
    f->TimeStep = 1;
    for (int j : {4, 5, 7, 8}) f->JointParts[static_cast<size_t>(j)]->targetRotation = IdentityQuat();
    f->LegsMoving();
    ASSERT_TRUE(f->StepR);
    EXPECT_NEAR(ThighX(4), c.thigh, 1e-6f);
    EXPECT_NEAR(ThighX(5), c.shin, 1e-6f);
    // The other thigh first gets the increment, then eases back as it is not stepping.
    const float expectedOther = NLerp(Quat(c.otherThigh, 0, 0, 1), f->StartUpperLeftLegTarget, Time::fixedDeltaTime() * 8).x;
    EXPECT_NEAR(ThighX(7), expectedOther, 1e-5f);
  }
}

// With both feet at the same z neither one trails, so no step begins although walking is wanted.
TEST_F(Stepping, LevelFeetStartNoStep) {
  Place(1, 0.3f, 0.0f, 0.0f);
  f->WalkF = true;
  f->LegsMoving();
  EXPECT_FALSE(f->StepR || f->StepL);
}

TEST(FrameLoop, KeysJumpFlagAndSlowMotion) {
  FightScene s("solo.json");
  RagdollCharacter* f = s.Fighter("Player");
  s.Run(0.2);
  // The flag is a request used up within one frame. The upward speed is read a little later, once
  // physics has acted on the jump.
  f->jumping = true;
  s.Run(1.0 / 60.0);
  EXPECT_FALSE(f->jumping);
  s.Run(0.05);
  EXPECT_GT(PartBodyVelocity(*f, RagdollCharacter::kBody).y, 1.0f);

  const struct {
    float before, after;
  } cases[] = {{1.0f, 0.4f}, {0.4f, 1.0f}, {0.7f, 1.0f}};
  // Only normal speed switches to 0.4; any other value tried returns to 1, including 0.7. The last
  // row therefore also leaves the global time scale at 1 for later tests.
  for (const auto& c : cases) {
    Time::SetTimeScale(c.before);
    s.driver.held = {KeyCode::S};
    s.engine().RunFrame();
    // A frame with the key released makes the next row's S a new press, and shows that letting go
    // doesn't toggle again.
    s.driver.held = {};
    s.engine().RunFrame();
    EXPECT_FLOAT_EQ(Time::timeScale(), c.after) << c.before;
  }
}

TEST(FrameLoop, TheFightIsArmedOnlyByARealStickDeflectionOrStartFight) {
  FightScene s("arena.json");
  RagdollCharacter* player = s.Fighter("Player");
  RagdollCharacter* enemy = s.Fighter("Enemy");
  s.driver.stick = {1e-6f, 0};  // squared length far below the zero test
  s.Run(0.1);
  EXPECT_FALSE(player->startFight);
  // Starting the fight is per fighter: arming the enemy must leave the player waiting for its own
  // stick.
  enemy->StartFight();
  EXPECT_TRUE(enemy->startFight);
  EXPECT_FALSE(player->startFight);
  s.driver.stick = {0.2f, 0};
  s.Run(1.0 / 60.0);
  EXPECT_TRUE(player->startFight);
  // Lookups filled once found.
  EXPECT_EQ(player->enemy, s.Find("Enemy"));
  EXPECT_EQ(enemy->player, s.Find("Player"));
  EXPECT_EQ(player->punchAndKickTarget, enemy->hitController->head);
  EXPECT_EQ(enemy->punchAndKickTarget, player->hitController->head);
  EXPECT_NE(player->variableJoystick, nullptr);
  // The marker sits on the centre of mass after every frame.
  EXPECT_LT(Distance(player->PlayerParts[RagdollCharacter::kComMarker]->transform().position(), player->COM), 1e-5f);
}

TEST(FrameLoop, ADeadEnemyStopsTheFightActionsButNotTheBalance) {
  FightScene s("arena.json");
  RagdollCharacter* player = s.Fighter("Player");
  s.Run(0.2);
  // The enemy dies before the stick is pushed. The deflection still arms the player, but for the
  // next second the pelvis may drift less than 0.3, while the marker goes on following the centre
  // of mass.
  s.Hits("Enemy")->Die();
  s.driver.stick = {1, 0};
  const float z = PelvisPosition(*player).z;
  s.Run(1.0);
  EXPECT_TRUE(player->startFight);
  EXPECT_LT(std::fabs(PelvisPosition(*player).z - z), 0.3f);  // the stick no longer walks it
  EXPECT_LT(Distance(player->PlayerParts[RagdollCharacter::kComMarker]->transform().position(), player->COM), 1e-5f);
}

}  // namespace
}  // namespace fight_test
