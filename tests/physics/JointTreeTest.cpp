// The direct solve of jointed trees (World::SetJointSolver(JointSolver::Tree)):
// exact joints in one substep, the same rest pose as the iterative solve, and the
// joints it cannot take (loops) still holding.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"
#include "tests/physics/TestRagdoll.h"

namespace rb::physics {
namespace {

constexpr float kStep = 0.02f;

using testing::AddBox;

constexpr Vector3 kLink{0.05f, 0.1f, 0.05f};  // half extents of a 0.2 m link

JointSettings BallSettings() {
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  return s;
}

// A hanging chain of ball joints, each link 0.2 m, hung from the world; the
// masses grow down the chain (the hard case for row-by-row iterations: a heavy
// load on light links). Returns the worst gap of a joint over the run.
struct Chain {
  std::vector<Body*> links;
  float worstGap(const World&) const {
    float worst = 0;
    for (size_t i = 0; i < links.size(); ++i) {
      const Vector3 top = links[i]->position() + links[i]->rotation() * Vector3(0, 0.1f, 0);
      const Vector3 above = i == 0 ? Vector3(0, 2, 0)
                                   : links[i - 1]->position() + links[i - 1]->rotation() * Vector3(0, -0.1f, 0);
      worst = std::max(worst, glm::length(top - above));
    }
    return worst;
  }
};

Chain BuildChain(World& w, int count, bool sideways) {
  Chain c;
  for (int i = 0; i < count; ++i) {
    // Laid out sideways the chain starts horizontal and swings down.
    const Vector3 pos = sideways ? Vector3(0.1f + 0.2f * i, 2, 0) : Vector3(0, 1.9f - 0.2f * i, 0);
    const Quaternion rot = sideways ? glm::angleAxis(glm::radians(90.0f), Vector3(0, 0, 1)) : Quaternion(1, 0, 0, 0);
    Body* b = AddBox(w, pos, 0.5f * (i + 1) * (i + 1), kLink);
    b->SetRotation(rot);
    JointFrameDesc f;
    f.anchor = {0, 0.1f, 0};
    f.connectedBody = c.links.empty() ? nullptr : c.links.back();
    w.CreateJoint(b, f, BallSettings());
    c.links.push_back(b);
  }
  return c;
}

TEST(JointTree, AHangingChainHoldsItsJointsWithOneIteration) {
  // With one solver iteration the tree solve holds every joint (what is left is
  // the integration's drift), the row-by-row solve lets the heavy chain sag.
  // Hanging straight down at one substep; swinging down from the horizontal at
  // four (one substep of 0.02 s drifts in the fast swing).
  struct Case {
    bool sideways;
    int substeps;
  };
  for (const Case c : {Case{false, 1}, Case{true, 4}}) {
    float worst[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      World w;
      w.SetJointSolver(k == 0 ? JointSolver::Tree : JointSolver::Iterative);
    w.SetLimitProjection(false);  // the velocity rows alone, as the tree solve has them
      w.SetSubsteps(c.substeps);
      w.SetSolverIterations(1);
      Chain chain = BuildChain(w, 8, c.sideways);
      float lowest = 2;
      for (int i = 0; i < 150; ++i) {
        w.Step(kStep);
        worst[k] = std::max(worst[k], chain.worstGap(w));
        lowest = std::min(lowest, chain.links.back()->position().y);
      }
      EXPECT_LT(lowest, 1.0f);  // hanging or swinging, not stuck
    }
    SCOPED_TRACE(::testing::Message() << "sideways " << c.sideways);
    EXPECT_LT(worst[0], 0.01f);
    EXPECT_GT(worst[1], 0.05f);  // the fixture shows what the tree solve mends
  }
}

TEST(JointTree, ATreeWithDrivesRestsInTheSamePoseAsTheIterativeSolve) {
  // The test ragdoll standing on the ground with its drives holding the pose:
  // after 3 s both solvers hold it up and the bodies end within 3 cm (the tree
  // solve's ground contacts are a thousandth soft, and the row-by-row solve does
  // not converge the drives).
  std::vector<Vector3> rest[2];
  for (int k = 0; k < 2; ++k) {
    World w;
    w.SetJointSolver(k == 0 ? JointSolver::Iterative : JointSolver::Tree);
    testing::AddGround(w);
    testing::TestRagdoll doll = testing::BuildTestRagdoll(w);
    for (int i = 0; i < 150; ++i) w.Step(kStep);
    for (Body* b : w.bodies()) rest[k].push_back(b->position());
    EXPECT_GT(doll.pelvis()->position().y, 0.8f) << k;
  }
  ASSERT_EQ(rest[0].size(), rest[1].size());
  for (size_t i = 0; i < rest[0].size(); ++i) EXPECT_LT(glm::length(rest[0][i] - rest[1][i]), 0.03f) << i;
}

TEST(JointTree, TheRagdollStandsAShoveAtTwoSubstepsWithItsFeetInTheBlock) {
  // At 2 substeps x 4 iterations the row-by-row solve cannot hold the test
  // ragdoll through a 60 N s shove to the trunk; with the feet's contacts solved
  // with the joints it stays up and comes back upright.
  float lowest[2] = {10, 10}, tilt[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    World w;
    w.SetJointSolver(k == 0 ? JointSolver::Tree : JointSolver::Iterative);
    w.SetLimitProjection(false);  // the velocity rows alone, as the tree solve has them
    w.SetSubsteps(2);
    w.SetSolverIterations(4);
    testing::AddGround(w);
    testing::TestRagdoll r = testing::BuildTestRagdoll(w);
    for (int i = 0; i < 100; ++i) w.Step(kStep);
    r.trunk()->AddForce({0, 0, 60}, ForceMode::Impulse);
    for (int i = 0; i < 250; ++i) {
      w.Step(kStep);
      lowest[k] = std::min(lowest[k], r.pelvis()->position().y);
    }
    tilt[k] = r.trunkTilt();
  }
  EXPECT_GT(lowest[0], 0.75f);
  EXPECT_LT(tilt[0], 5.0f);
  EXPECT_LT(lowest[1], 0.75f);  // the fixture shows what the tree solve mends
}

TEST(JointTree, ADriveAtItsForceCapGivesWay) {
  // An arm held out level by a drive against gravity (4.9 N m about the pivot):
  // a cap above the load holds it, one below lets it fall, with either solver
  // (the tree solve hands a capped row to the iterations at its bound).
  struct Case {
    JointSolver solver;
    float cap;
    bool holds;
  };
  for (const Case c : {Case{JointSolver::Tree, 50, true}, Case{JointSolver::Tree, 2, false},
                       Case{JointSolver::Iterative, 50, true}, Case{JointSolver::Iterative, 2, false}}) {
    World w;
    w.SetJointSolver(c.solver);
    Body* arm = AddBox(w, {0.5f, 1, 0}, 1, {0.5f, 0.05f, 0.05f});
    JointFrameDesc f;
    f.anchor = {-0.5f, 0, 0};
    JointSettings s = BallSettings();
    s.angularXDrive = s.angularYZDrive = JointDrive{1000, 50, c.cap};
    w.CreateJoint(arm, f, s);
    SCOPED_TRACE(::testing::Message() << "tree " << (c.solver == JointSolver::Tree) << " cap " << c.cap);
    float drop = 0;
    for (int i = 0; i < 100; ++i) {
      w.Step(kStep);
      drop = std::max(drop, 1 - arm->position().y);
      EXPECT_LT(glm::length(arm->position() + arm->rotation() * f.anchor - Vector3(0, 1, 0)), 5e-3f);
    }
    if (c.holds) EXPECT_LT(drop, 0.01f);
    else EXPECT_GT(drop, 0.3f);
  }
}

TEST(JointTree, ALimitCorrectionLeavesNoSpeedInTheBody) {
  // A twist limited to -60..170 degrees, carried 30 degrees past its top with no
  // gravity: the row-by-row velocity rows correct the error through the
  // velocity and the body keeps that speed (it sweeps on through its range); the
  // tree solve's position pass moves it back and leaves it nearly still. (The
  // world's limit projection, which does the same for either solve, is off.)
  float speed[2] = {0, 0}, twist[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    World w;
    w.SetJointSolver(k == 0 ? JointSolver::Tree : JointSolver::Iterative);
    w.SetLimitProjection(false);  // the velocity rows alone, as the tree solve has them
    Body* b = testing::CarryPastATwistLimit(w);
    for (int i = 0; i < 25; ++i) w.Step(kStep);
    speed[k] = glm::length(b->angularVelocity());
    const Vector3 up = b->rotation() * Vector3(0, 1, 0);
    twist[k] = glm::degrees(std::atan2(up.z, up.y));
    if (twist[k] < -90) twist[k] += 360;
  }
  EXPECT_LT(speed[0], 0.3f);
  EXPECT_GT(twist[0], 160.0f);
  EXPECT_LT(twist[0], 171.0f);
  EXPECT_GT(speed[1], 1.0f);  // the fixture shows the speed the tree solve removes
}

TEST(JointTree, AJointClosingALoopStillHolds) {
  // Two links hung from the world by one joint each and joined at their lower
  // ends: the third joint closes a loop and is left to the iterations.
  World w;
  w.SetJointSolver(JointSolver::Tree);
  Body* a = AddBox(w, {-0.1f, 1.9f, 0}, 1, kLink);
  Body* b = AddBox(w, {0.1f, 1.9f, 0}, 4, kLink);
  for (Body* body : {a, b}) {
    JointFrameDesc f;
    f.anchor = {0, 0.1f, 0};
    w.CreateJoint(body, f, BallSettings());
  }
  JointFrameDesc f;
  f.anchor = {0.1f, -0.1f, 0};
  f.connectedBody = b;
  w.CreateJoint(a, f, BallSettings());
  b->SetVelocity({0, 0, 2});
  float worst = 0;
  for (int i = 0; i < 100; ++i) {
    w.Step(kStep);
    const Vector3 endA = a->position() + a->rotation() * Vector3(0.1f, -0.1f, 0);
    const Vector3 endB = b->position() + b->rotation() * Vector3(-0.1f, -0.1f, 0);
    worst = std::max(worst, glm::length(endA - endB));
  }
  EXPECT_LT(worst, 0.01f);
}

}  // namespace
}  // namespace rb::physics
