// The 12-body test ragdoll: standing, recovering from a shove, determinism.
#include <gtest/gtest.h>

#include "tests/physics/TestRagdoll.h"

namespace rb::physics {
namespace {

using testing::BuildTestRagdoll;
using testing::TestRagdoll;

constexpr float kStep = 0.02f;

TEST(Ragdoll, StandsThirtySecondsWithoutInput) {
  World w;
  testing::AddGround(w);
  TestRagdoll r = BuildTestRagdoll(w);
  EXPECT_NEAR(r.totalMass, 70.0f, 2.0f);
  float lowestPelvis = 10, worstTilt = 0;
  for (int i = 0; i < 1500; ++i) {
    w.Step(kStep);
    lowestPelvis = std::fmin(lowestPelvis, r.pelvis()->position().y);
    if (i > 50) worstTilt = std::fmax(worstTilt, r.trunkTilt());
  }
  EXPECT_GT(lowestPelvis, 0.9f);
  EXPECT_LT(worstTilt, 3.0f);
  EXPECT_EQ(r.pelvis()->position().x, 0.0f);  // frozen on X
  EXPECT_LT(std::fabs(r.pelvis()->position().z), 0.1f);
}

TEST(Ragdoll, RecoversFromAShoveToTheTrunk) {
  // Forward, over the toes. Backward the whole body tips about its heels, and the
  // pelvis drive (600) is weaker than the body's weight moment (about 690 N m/rad):
  // without a step it cannot come back from that side.
  for (float direction : {1.0f}) {
    World w;
    testing::AddGround(w);
    TestRagdoll r = BuildTestRagdoll(w);
    for (int i = 0; i < 100; ++i) w.Step(kStep);
    r.trunk()->AddForce({0, 0, 60 * direction}, ForceMode::Impulse);
    float lowestPelvis = 10, worstTilt = 0;
    for (int i = 0; i < 250; ++i) {
      w.Step(kStep);
      lowestPelvis = std::fmin(lowestPelvis, r.pelvis()->position().y);
      worstTilt = std::fmax(worstTilt, r.trunkTilt());
    }
    EXPECT_GT(worstTilt, 1.0f) << "the shove must be felt";
    EXPECT_GT(lowestPelvis, 0.75f) << direction;
    EXPECT_LT(r.trunkTilt(), 5.0f) << direction;
    EXPECT_GT(r.pelvis()->position().y, 0.9f) << direction;
    EXPECT_LT(glm::length(r.trunk()->velocity()), 0.2f) << direction;
  }
}

TEST(Ragdoll, SameInputsGiveTheSameMotionBitForBit) {
  auto run = [](JointSolver solver) {
    World w;
    w.SetJointSolver(solver);
    testing::AddGround(w);
    TestRagdoll a = BuildTestRagdoll(w, {0, 0, -0.6f}, 0);
    TestRagdoll b = BuildTestRagdoll(w, {0, 0, 0.6f}, 180);
    std::vector<float> trace;
    for (int i = 0; i < 200; ++i) {
      if (i == 20) a.parts[testing::kLowerRightArm]->AddForce({0, 10, 40}, ForceMode::Impulse);
      a.joints[testing::kUpperLeftLeg]->settings().targetRotation = Quat(0.3f, 0, 0, 1);
      w.Step(kStep);
      for (Body* p : b.parts) {
        const Vector3 x = p->position();
        trace.insert(trace.end(), {x.x, x.y, x.z});
      }
    }
    return trace;
  };
  for (JointSolver solver : {JointSolver::Iterative, JointSolver::Tree})
    EXPECT_EQ(run(solver), run(solver)) << (solver == JointSolver::Tree ? "tree" : "iterative");
}

}  // namespace
}  // namespace rb::physics
