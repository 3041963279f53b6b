// Floaters under real physics: forces, turns and position freezes of one step,
// rising to the ceiling and hovering, the space-key push, and click-to-float.
#include <gtest/gtest.h>

#include "FrameScriptInput.h"

#include <functional>
#include <limits>

#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "props/AntiGravity.h"
#include "props/PhysicsSeam.h"

namespace {

class AntiGravityTest : public ::testing::Test {
 protected:
  // One 0.02 s frame is exactly one physics step.
  static constexpr float kStep = 0.02f;

  void SetUp() override {
    engine.SetInputDriver(&input);
    floater = engine.scene().CreateObject("Floater");
    rb = floater->AddComponent<Rigidbody>();
    floater->AddComponent<BoxCollider>();
    ag = floater->AddComponent<AntiGravity>();
  }
  // The normal ceiling is saved at creation and when a push starts: lift it for
  // one quiet step to save a new one, then put the body back at rest.
  void SetCeiling(float h) {
    const bool on = ag->AntiGravitate;
    ag->AntiGravitate = false;
    ag->MaxFloatingPosition = h;
    ag->SetStartPush(false);
    Step();
    ag->AntiGravitate = on;
    rb->SetVelocity(Vector3(0, 0, 0));
    ASSERT_EQ(ag->MaxFloatingPosition, h);
    ASSERT_EQ(ag->savedCeiling(), h);
  }
  void NoGravity() { engine.scene().System<PhysicsSystem>().world().SetGravity(Vector3(0, 0, 0)); }
  void Step(int n = 1) { engine.RunFrames(n, kStep); }

  Engine engine;
  FrameScriptInput input;
  GameObject* floater = nullptr;
  Rigidbody* rb = nullptr;
  AntiGravity* ag = nullptr;
};

TEST_F(AntiGravityTest, Defaults) {
  EXPECT_EQ(ag->MaxFloatingPosition, 0.0f);
  EXPECT_EQ(ag->AntiGravityStrength, 10.0f);
  EXPECT_EQ(ag->AntiGravityDirection, Vector3(0, 1, 0));
  EXPECT_EQ(ag->RandomRotationStrength, 3.0f);
  EXPECT_TRUE(ag->AntiGravitate);
  EXPECT_EQ(ag->DownwardStrength, 3.0f);
  EXPECT_EQ(ag->DownwardDirection, Vector3(0, -1, 0));
  EXPECT_FALSE(ag->OnMaxPointStay);
  EXPECT_TRUE(ag->VerticalLock);
  EXPECT_EQ(ag->PushForceAmount, 1.0f);
  EXPECT_EQ(ag->PushForceIterations, 3.0f);
  EXPECT_FALSE(ag->StartPush());
  EXPECT_EQ(ag->body(), rb);
  EXPECT_TRUE(rb->useGravity);
}

TEST(AntiGravityBodyTest, AddsTheBodyItNeeds) {
  Engine engine;
  GameObject* o = engine.scene().CreateObject("Bare");
  auto* ag = o->AddComponent<AntiGravity>();
  ASSERT_NE(o->GetComponent<Rigidbody>(), nullptr);
  EXPECT_EQ(ag->body(), o->GetComponent<Rigidbody>());
}

struct StepCase {
  const char* label;
  bool verticalLock;
  bool stay;
  bool above;          // start above the ceiling
  int startFlags;
  int expectFlags;
  float expectVy;      // after one step, mass 1, no gravity
};

class AntiGravityStepTest : public AntiGravityTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(AntiGravityStepTest, OneStep) {
  const StepCase& c = GetParam();
  NoGravity();
  ag->VerticalLock = c.verticalLock;
  ag->OnMaxPointStay = c.stay;
  SetCeiling(5);
  floater->transform().SetPosition(Vector3(0, c.above ? 6.0f : 1.0f, 0));
  rb->constraints = c.startFlags;
  const Quaternion before = floater->transform().rotation();
  Step();
  EXPECT_EQ(rb->constraints, c.expectFlags);
  EXPECT_NEAR(rb->velocity().y, c.expectVy, 1e-3f);
  // A constant turn of 3 degrees about each local axis per step.
  EXPECT_LT(AngleBetween(floater->transform().rotation(), before * Euler(3, 3, 3)), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AntiGravityStepTest,
    ::testing::Values(StepCase{"BelowPullsUp", true, false, false, 0, 10, 10 * 0.02f},
                      StepCase{"AbovePushesDown", true, false, true, 0, 10, -3 * 0.02f},
                      StepCase{"AboveStaysFrozen", true, true, true, 0, 14, 0},
                      StepCase{"BelowWithStayStillRises", true, true, false, 0, 10, 10 * 0.02f},
                      // Without the lock only the x and z freezes are cleared; others stay.
                      StepCase{"UnlockedClearsXZ", false, false, false, 2 | 8 | 16, 16, 10 * 0.02f},
                      StepCase{"UnlockedStayFreezesY", false, true, true, 2 | 8 | 16, 4, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(AntiGravityTest, RisesToTheCeilingAndHovers) {
  // Scene floaters carry drag and a lift well above their weight; without drag
  // the body would swing far below the ceiling and back.
  rb->drag = 2;
  ag->AntiGravityStrength = 15;
  SetCeiling(2);
  floater->transform().SetPosition(Vector3(0, 0, 0));
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 50 * 8; ++i) {
    Step();
    if (i >= 50 * 4) {
      const float y = floater->transform().position().y;
      lowest = std::min(lowest, y);
      highest = std::max(highest, y);
    }
  }
  // Up in about two seconds, then it stays close under and over the ceiling.
  EXPECT_GT(lowest, 1.7f);
  EXPECT_LT(highest, 2.3f);
  const Vector3 p = floater->transform().position();
  EXPECT_NEAR(p.x, 0, 1e-4f);
  EXPECT_NEAR(p.z, 0, 1e-4f);
}

TEST_F(AntiGravityTest, SpacePushDeliversThreeImpulsesAndRestoresTheCeiling) {
  NoGravity();
  ag->AntiGravitate = false;
  SetCeiling(5);
  floater->AddComponent<buttonInit>();
  // Space goes down in the next frame and again two frames later, during the push.
  const long long first = engine.clock().frameCount + 1;
  input.script = [first](InputFrame& f, long long frame) {
    if (frame == first || frame == first + 2) f.heldKeys.push_back(KeyCode::Space);
  };
  std::vector<float> vy, ceiling;
  std::vector<bool> pushing;
  for (int i = 0; i < 6; ++i) {
    Step();
    vy.push_back(rb->velocity().y);
    ceiling.push_back(ag->MaxFloatingPosition);
    pushing.push_back(ag->StartPush());
  }
  const float inf = std::numeric_limits<float>::infinity();
  // Frame numbers start at the engine's first frame; find the frame the push started in.
  size_t start = 0;
  while (start < pushing.size() && !pushing[start]) ++start;
  ASSERT_LT(start + 4, pushing.size());
  EXPECT_EQ(ceiling[start], inf);
  EXPECT_NEAR(vy[start + 1], 1, 1e-3f);
  EXPECT_NEAR(vy[start + 2], 2, 1e-3f);
  EXPECT_NEAR(vy[start + 3], 3, 1e-3f);
  EXPECT_EQ(ceiling[start + 3], inf);
  // The step after the last impulse ends the push and restores the ceiling.
  EXPECT_NEAR(vy[start + 4], 3, 1e-3f);
  EXPECT_FALSE(pushing[start + 4]);
  EXPECT_EQ(ceiling[start + 4], 5.0f);
}

TEST_F(AntiGravityTest, FractionalIterationsRoundUp) {
  NoGravity();
  ag->AntiGravitate = false;
  ag->PushForceIterations = 2.5f;
  ag->SetStartPush(true);
  Step(6);
  EXPECT_NEAR(rb->velocity().y, 3, 1e-3f);
  EXPECT_FALSE(ag->StartPush());
}

TEST_F(AntiGravityTest, OffAndIdleOnlyRestoresTheCeiling) {
  NoGravity();
  ag->AntiGravitate = false;
  rb->constraints = 16;
  const Quaternion before = floater->transform().rotation();
  ag->MaxFloatingPosition = 7;  // someone else's change lasts one step
  Step();
  EXPECT_EQ(ag->MaxFloatingPosition, 0.0f);
  EXPECT_EQ(rb->constraints, 16);
  EXPECT_EQ(rb->velocity(), Vector3(0, 0, 0));
  EXPECT_LT(AngleBetween(floater->transform().rotation(), before), 1e-4f);
}

TEST_F(AntiGravityTest, ClickSwitchesFloatingOn) {
  NoGravity();
  ag->AntiGravitate = false;
  SetCeiling(5);
  floater->AddComponent<ClickEnableAG>();
  Step(2);
  EXPECT_NEAR(rb->velocity().y, 0, 1e-4f);
  GameObject* target = floater;
  input.script = [&](InputFrame& f, long long) { f.pointerPressOn = target; };
  Step();
  input.script = nullptr;
  EXPECT_TRUE(ag->AntiGravitate);
  EXPECT_GT(rb->velocity().y, 0.1f);
}

}  // namespace

namespace {

TEST_F(AntiGravityTest, PushAboveTheCeilingFloatsWithoutOneUntilItEnds) {
  NoGravity();
  SetCeiling(5);
  floater->transform().SetPosition(Vector3(0, 6, 0));
  ag->SetStartPush(true);
  std::vector<float> dv;
  float last = 0;
  for (int i = 0; i < 5; ++i) {
    Step();
    dv.push_back(rb->velocity().y - last);
    last = rb->velocity().y;
  }
  // Steps 1-3: the lift (no ceiling during the push) and an impulse; step 4: the
  // lift alone, and the ceiling comes back at its end; step 5: pulled down again.
  const std::vector<float> want = {0.2f + 1, 0.2f + 1, 0.2f + 1, 0.2f, -0.06f};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(dv[i], want[i], 1e-3f) << "step " << i + 1;
}

}  // namespace
