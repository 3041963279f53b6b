// Fixed and hinge joints, limits, breaking, and joint changes taking effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"
#include "tests/physics/TestRagdoll.h"

namespace rb::physics {
namespace {

constexpr float kStep = 0.02f;

using testing::AddBox;

TEST(FixedJoint, BreakForceZeroBreaksAtOnce) {
  World w;
  Body* a = AddBox(w, {0, 2, 0}, 1);
  a->SetKinematic(true);
  Body* b = AddBox(w, {0, 1.7f, 0}, 1);
  JointFrameDesc f;
  f.connectedBody = a;
  Joint* j = w.CreateJoint(b, f, FixedJointSettings(0));
  w.Step(kStep);
  EXPECT_TRUE(j->broken());
  ASSERT_EQ(w.brokenJoints().size(), 1u);
  EXPECT_EQ(w.brokenJoints()[0], j);
  for (int i = 0; i < 10; ++i) w.Step(kStep);
  EXPECT_TRUE(w.brokenJoints().empty());  // reported once
  EXPECT_LT(b->position().y, 1.5f);      // falls free
}

TEST(FixedJoint, BreaksOnlyWhenTheLoadExceedsTheBreakForce) {
  for (float breakForce : {50.0f, 300.0f}) {
    World w;
    Body* b = AddBox(w, {0, 1, 0}, 10);  // weighs 98 N
    Joint* j = w.CreateJoint(b, {}, FixedJointSettings(breakForce));
    for (int i = 0; i < 50; ++i) w.Step(kStep);
    EXPECT_EQ(j->broken(), breakForce < 98) << breakForce;
    if (!j->broken()) {
      EXPECT_NEAR(b->position().y, 1.0f, 2e-3f);
    }
  }
}

TEST(FixedJoint, CarriesTheConnectedBodyRigidly) {
  World w;
  Body* hand = AddBox(w, {0, 1, 0}, 1);
  Body* weapon = AddBox(w, {0.3f, 1, 0}, 2, {0.2f, 0.02f, 0.02f});
  JointFrameDesc f;
  f.connectedBody = weapon;
  w.CreateJoint(hand, f, FixedJointSettings());
  hand->SetAngularVelocity({0, 3, 0});
  for (int i = 0; i < 60; ++i) w.Step(kStep);
  EXPECT_NEAR(glm::length(weapon->position() - hand->position()), 0.3f, 5e-3f);
  EXPECT_GT(std::fabs(glm::dot(weapon->rotation(), hand->rotation())), 0.9999f);
}

TEST(HingeJoint, TurnsOnlyAboutItsAxisAroundTheAnchor) {
  World w;
  Body* plank = AddBox(w, {1, 0, 0}, 2, {0.4f, 0.05f, 0.5f});
  JointFrameDesc f;
  f.anchor = {-0.4f, 0, 0};
  f.axis = {0, 0, 1};
  w.CreateJoint(plank, f, HingeJointSettings());
  float swing = 0;
  for (int i = 0; i < 100; ++i) {
    w.Step(kStep);
    const Vector3 anchor = plank->position() + plank->rotation() * f.anchor;
    EXPECT_LT(glm::length(anchor - Vector3(0.6f, 0, 0)), 5e-3f);
    const Vector3 axis = plank->rotation() * Vector3(0, 0, 1);
    EXPECT_GT(axis.z, 0.9999f);
    swing = std::fmax(swing, std::acos(std::fmin(1.0f, (plank->rotation() * Vector3(1, 0, 0)).x)));
  }
  EXPECT_GT(swing, 1.3f);  // it swung down under gravity
}

TEST(HingeJoint, LimitsStopTheSwing) {
  World w;
  Body* plank = AddBox(w, {1, 0, 0}, 2, {0.4f, 0.05f, 0.5f});
  JointFrameDesc f;
  f.anchor = {-0.4f, 0, 0};
  f.axis = {0, 0, 1};
  w.CreateJoint(plank, f, HingeJointSettings(true, -20, 20));
  for (int i = 0; i < 100; ++i) {
    w.Step(kStep);
    const float angle = std::asin((plank->rotation() * Vector3(1, 0, 0)).y) * 57.29578f;
    EXPECT_GT(angle, -22.0f);
  }
}

TEST(ConfigurableJoint, ChangesTakeEffectAtTheNextStep) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 1);
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  Joint* j = w.CreateJoint(b, {}, s);
  for (int i = 0; i < 10; ++i) w.Step(kStep);
  EXPECT_NEAR(b->position().y, 1.0f, 1e-3f);
  j->settings().yMotion = JointMotion::Free;  // released along the joint's up axis
  for (int i = 0; i < 10; ++i) w.Step(kStep);
  EXPECT_LT(b->position().y, 0.9f);
  EXPECT_NEAR(b->position().x, 0.0f, 1e-3f);
  // A limited axis stops within the linear limit.
  j->settings().yMotion = JointMotion::Limited;
  j->settings().linearLimit = 0.5f;
  b->SetPosition({0, 1, 0});
  b->SetVelocity({0, 0, 0});
  for (int i = 0; i < 50; ++i) w.Step(kStep);
  EXPECT_NEAR(b->position().y, 0.5f, 0.01f);
}

TEST(ConfigurableJoint, LockedAngularAxesHoldWhileFreeOnesTurn) {
  World w;
  w.SetGravity({0, 0, 0});
  Body* b = AddBox(w, {0, 1, 0}, 1, {0.1f, 0.3f, 0.1f});
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  s.angularXMotion = JointMotion::Free;
  s.angularYMotion = s.angularZMotion = JointMotion::Locked;
  JointFrameDesc f;
  f.axis = {0, 1, 0};  // twist about world Y
  f.secondaryAxis = {1, 0, 0};
  w.CreateJoint(b, f, s);
  b->SetAngularVelocity({2, 2, 2});
  for (int i = 0; i < 20; ++i) w.Step(kStep);
  const Vector3 up = b->rotation() * Vector3(0, 1, 0);
  EXPECT_GT(up.y, 0.999f);
  EXPECT_GT(std::fabs(b->angularVelocity().y), 1.0f);
}

TEST(ConfigurableJoint, TwistPastTheEndOfAWideRangeIsTurnedBackTheShortWay) {
  // A shoulder-like twist range of -60..170 degrees, carried to 200 degrees (30
  // past the top). Read as -160 (below the bottom) the limit would spin the body
  // on round the far side; it must instead turn it back into its range and keep
  // it between the two ends.
  World w;
  Body* b = testing::CarryPastATwistLimit(w);
  for (int i = 0; i < 60; ++i) {
    w.Step(kStep);
    const Vector3 up = b->rotation() * Vector3(0, 1, 0);
    float twist = std::atan2(up.z, up.y) * math::kRad2Deg;  // +X turns up toward +Z
    if (twist < -90) twist += 360;                          // read on -90..270
    ASSERT_GE(twist, -65.0f) << "step " << i;
    ASSERT_LE(twist, 200.5f) << "step " << i;
  }
}

TEST(ConfigurableJoint, ReconnectedJointCapturesTheNewFrame) {
  World w;
  w.SetGravity({0, 0, 0});
  Body* a = AddBox(w, {0, 0, 0}, 1);
  Body* b = AddBox(w, {1, 0, 0}, 1);
  JointSettings s = FixedJointSettings();
  Joint* j = w.CreateJoint(b, {}, s);
  JointFrameDesc f = j->frame();
  f.connectedBody = a;
  j->SetFrame(f);
  a->SetVelocity({0, 1, 0});
  for (int i = 0; i < 25; ++i) w.Step(kStep);
  // The pair now moves as one rigid body: fixed distance, common centre carried on.
  EXPECT_NEAR(glm::length(b->position() - a->position()), 1.0f, 2e-3f);
  EXPECT_NEAR((a->position().y + b->position().y) / 2, 0.25f, 0.01f);
}

// Worlds run side by side on threads (one engine each). Joints to the world must
// not share anything between worlds: made and dropped on eight threads at once,
// every world still holds its bodies where its joints put them.
TEST(FixedJoint, WorldsOnThreadsKeepTheirJointsToTheWorldApart) {
  std::vector<float> drift(8, 0.0f);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < drift.size(); ++t) {
    threads.emplace_back([&drift, t] {
      World w;
      std::vector<Body*> bodies;
      for (int i = 0; i < 8; ++i) bodies.push_back(AddBox(w, {static_cast<float>(i), 1, 0}, 1));
      for (int round = 0; round < 40; ++round) {
        std::vector<Joint*> joints;
        for (Body* b : bodies) joints.push_back(w.CreateJoint(b, JointFrameDesc{}, FixedJointSettings()));
        w.Step(kStep);
        for (Joint* j : joints) w.DestroyJoint(j);
      }
      for (size_t i = 0; i < bodies.size(); ++i)
        drift[t] = std::fmax(drift[t], std::fabs(bodies[i]->position().y - 1.0f));
    });
  }
  for (std::thread& th : threads) th.join();
  for (float d : drift) EXPECT_LT(d, 0.01f);
}

}  // namespace
}  // namespace rb::physics

namespace rb::physics {
namespace {

// An arm hanging from a ball joint: upper arm on the world, forearm on it by an
// elbow that bends one way only (twist -150..5 degrees, no side swing). A blow at
// the wrist toward the straight end (a punch that lands, a kick on the arm) must
// not carry the elbow more than 5 degrees past straight, at any step.
TEST(ConfigurableJoint, ElbowStruckHardStaysWithinItsLimit) {
  for (float impulse : {2.0f, 10.0f, 37.5f})
    for (float blowZ : {-1.0f, -0.3f}) {
      World w;
      w.SetGravity({0, 0, 0});
      Body* upper = AddBox(w, {0, 1, 0}, 2.0f, {0.045f, 0.145f, 0.045f});
      Body* fore = AddBox(w, {0, 1 - 0.29f, 0}, 1.2f, {0.04f, 0.145f, 0.04f});
      JointSettings shoulder;
      shoulder.xMotion = shoulder.yMotion = shoulder.zMotion = JointMotion::Locked;
      JointFrameDesc top;
      top.anchor = {0, 0.145f, 0};
      w.CreateJoint(upper, top, shoulder);
      JointSettings elbow = shoulder;
      elbow.angularXMotion = JointMotion::Limited;
      elbow.angularYMotion = elbow.angularZMotion = JointMotion::Limited;
      elbow.lowAngularXLimit = -150;
      elbow.highAngularXLimit = 5;
      elbow.angularYLimit = 5;
      elbow.angularZLimit = 5;
      JointFrameDesc at;
      at.connectedBody = upper;
      at.anchor = {0, 0.145f, 0};
      w.CreateJoint(fore, at, elbow);
      w.Step(kStep);
      // The wrist end is at -Y; a blow toward -Z turns the forearm +X (toward straight past 5).
      fore->AddForceAtPosition(glm::normalize(Vector3(0.2f, 0, blowZ)) * impulse, fore->position() + Vector3(0, -0.145f, 0),
                               ForceMode::Impulse);
      float worst = 0;
      for (int i = 0; i < 50; ++i) {
        w.Step(kStep);
        Quaternion rel = Inverse(upper->rotation()) * fore->rotation();
        if (rel.w < 0) rel = -rel;
        const float twist = 2 * std::atan2(rel.x, rel.w) * math::kRad2Deg;
        worst = std::max(worst, twist - 5);
      }
      EXPECT_LE(worst, 5.0f) << "blow of " << impulse << " N s, z " << blowZ;
    }
}

// A horizontal chain of links held out from a wall only by limits (each joint
// bends at most 5 degrees down), a weight at its tip, each joint's drive (if
// any) aiming 40 degrees down: the farthest any joint bends past its limit over
// `steps` steps.
struct LimitedChain {
  int links;
  float halfLength, linkMass, tipMass;
  JointDrive drive;
};

float WorstBendPastTheLimitsOfAChain(const LimitedChain& c, int steps) {
  World w;
  std::vector<Body*> links;
  for (int i = 0; i < c.links; ++i) {
    const bool tip = i == c.links - 1;
    links.push_back(AddBox(w, {c.halfLength * (1 + 2 * i), 1, 0}, tip ? c.tipMass : c.linkMass,
                           {c.halfLength, 0.04f, 0.04f}));
    JointSettings s;
    s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
    s.angularXMotion = s.angularYMotion = JointMotion::Locked;
    s.angularZMotion = JointMotion::Limited;
    s.angularZLimit = 5;
    s.angularYZDrive = c.drive;
    s.targetRotation = glm::angleAxis(glm::radians(40.0f), Vector3(0, 0, 1));  // past the 5 degrees
    JointFrameDesc f;
    f.connectedBody = i > 0 ? links[size_t(i - 1)] : nullptr;
    f.anchor = {-c.halfLength, 0, 0};
    w.CreateJoint(links.back(), f, s);
  }
  float worst = 0;
  for (int step = 0; step < steps; ++step) {
    w.Step(kStep);
    for (int i = 0; i < c.links; ++i) {
      const Quaternion parent = i > 0 ? links[size_t(i - 1)]->rotation() : IdentityQuat();
      Quaternion rel = Inverse(parent) * links[size_t(i)]->rotation();
      if (rel.w < 0) rel = -rel;
      const float bend = std::fabs(2 * std::asin(std::clamp(rel.z, -1.0f, 1.0f))) * math::kRad2Deg;
      worst = std::max(worst, bend - 5);
    }
  }
  return worst;
}

// Light links, a heavier weight at the tip and no drives: the weight's load
// must not bend any joint more than 5 degrees past its limit at any step (2
// degrees; 3 with the limit projection off, 7 when the limit rows had no pass
// of their own after the contacts).
TEST(ConfigurableJoint, LimitProjectionHoldsALoadDownAChain) {
  EXPECT_LE(WorstBendPastTheLimitsOfAChain({5, 0.15f, 1.0f, 2.0f, {}}, 100), 5.0f);
}

// The same as a leg under a body's weight: each joint's drive pulls it farther
// than its limit allows (a knee or a foot driven into its end). The limit must
// hold each joint within 5 degrees of its end at every step, however stiff the
// drive (a drive solved after the limit it pulls against carried the joints
// 30-60 degrees past).
TEST(ConfigurableJoint, ADriveAndALoadPressingAJointIntoItsLimitDoNotCarryItPast) {
  // A knee's and a foot's drive, the trunk's stiffer one, an elbow's with a forearm at the tip.
  const struct {
    float spring, damper, tipMass;
  } cases[] = {{1000, 30, 3}, {1000, 30, 10}, {600, 40, 3}, {5000, 50, 3}, {800, 50, 1.2f}};
  for (const auto& c : cases)
    EXPECT_LE(WorstBendPastTheLimitsOfAChain({4, 0.2f, 3.0f, c.tipMass, {c.spring, c.damper}}, 150), 5.0f)
        << "spring " << c.spring << ", tip " << c.tipMass << " kg";
}

// Degrees `child` stands past its joint's limits, for a joint whose frames
// start on both bodies' axes with both unturned.
float DegreesPastLimits(const Body& parent, const Body& child, const JointSettings& l) {
  Quaternion rel = Inverse(parent.rotation()) * child.rotation();
  if (rel.w < 0) rel = -rel;
  const float twist = 2 * std::atan2(rel.x, rel.w) * math::kRad2Deg;
  const Quaternion swing = rel * Inverse(glm::normalize(Quaternion(rel.w, rel.x, 0, 0)));
  const float s = std::sqrt(swing.y * swing.y + swing.z * swing.z);
  const float perUnit = s > 1e-6f ? 2 * std::atan2(s, std::fabs(swing.w)) * math::kRad2Deg / s : 2 * math::kRad2Deg;
  float past = std::max(twist - l.highAngularXLimit, l.lowAngularXLimit - twist);
  past = std::max(past, std::fabs(swing.y * perUnit) - l.angularYLimit);
  past = std::max(past, std::fabs(swing.z * perUnit) - l.angularZLimit);
  return past;
}

// A free trunk with an arm: shoulder (twist -60..170, swings 40), elbow (twist
// -150..5, swings 5), no gravity, no drives. The arm is struck at the wrist as
// the fighters strike (100 N s, 200 from the killing blow), which spins it at
// hundreds of radians a second. Over the next two seconds no joint may stand
// more than 5 degrees past an end at any step, and the motion may not gain
// energy: with nothing but the joints acting, the kinetic energy right after
// the blow is the most there can be (the joints' turn back is a change of
// position only, and must not feed the spin).
struct StruckArm {
  float worstPastDeg = 0;  // farthest past a limit, any joint, any step
  float energyGain = 0;    // largest kinetic energy over the first one after the blow, minus 1
};

StruckArm StrikeAnArm(float impulse, const Vector3& direction) {
  World w;
  w.SetGravity({0, 0, 0});
  const Vector3 trunkHalf{0.16f, 0.24f, 0.1f}, upperHalf{0.045f, 0.145f, 0.045f}, foreHalf{0.04f, 0.13f, 0.04f};
  Body* trunk = AddBox(w, {0, 1.2f, 0}, 25, trunkHalf);
  Body* upper = AddBox(w, {0.24f, 1.44f - 0.145f, 0}, 2.0f, upperHalf);
  Body* fore = AddBox(w, {0.24f, 1.44f - 0.29f - 0.13f, 0}, 1.2f, foreHalf);
  // A ball joint at the top of `body` with a twist range and equal swings.
  const auto join = [&w](Body* body, Body* to, float halfLength, float lowTwist, float highTwist, float swing) {
    JointSettings s;
    s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
    s.angularXMotion = s.angularYMotion = s.angularZMotion = JointMotion::Limited;
    s.lowAngularXLimit = lowTwist;
    s.highAngularXLimit = highTwist;
    s.angularYLimit = s.angularZLimit = swing;
    JointFrameDesc f;
    f.connectedBody = to;
    f.anchor = {0, halfLength, 0};
    w.CreateJoint(body, f, s);
    return s;
  };
  const JointSettings shoulder = join(upper, trunk, 0.145f, -60, 170, 40);
  const JointSettings elbow = join(fore, upper, 0.13f, -150, 5, 5);
  w.Step(kStep);
  fore->AddForceAtPosition(glm::normalize(direction) * impulse, fore->position() + Vector3(0.04f, -0.13f, 0.04f),
                           ForceMode::Impulse);
  const struct {
    Body* body;
    Vector3 half;
    float mass;
  } parts[] = {{trunk, trunkHalf, 25}, {upper, upperHalf, 2.0f}, {fore, foreHalf, 1.2f}};
  const auto energy = [&] {
    float e = 0;
    for (const auto& p : parts) {
      const Vector3 h2 = p.half * p.half * 4.0f;  // full extents squared
      const Vector3 inertia = Vector3(h2.y + h2.z, h2.x + h2.z, h2.x + h2.y) * (p.mass / 12);
      const Vector3 local = Inverse(p.body->rotation()) * p.body->angularVelocity();
      e += 0.5f * p.mass * glm::dot(p.body->velocity(), p.body->velocity()) + 0.5f * glm::dot(local * inertia, local);
    }
    return e;
  };
  const struct {
    Body *child, *parent;
    const JointSettings* limits;
  } joints[] = {{upper, trunk, &shoulder}, {fore, upper, &elbow}};
  StruckArm out;
  float first = 0;
  for (int i = 0; i < 100; ++i) {
    w.Step(kStep);
    const float e = energy();
    if (i == 0) first = e;
    else out.energyGain = std::max(out.energyGain, e / first - 1);
    for (const auto& j : joints) out.worstPastDeg = std::max(out.worstPastDeg, DegreesPastLimits(*j.parent, *j.child, *j.limits));
  }
  return out;
}

TEST(ConfigurableJoint, ArmStruckAsHardAsTheFightersStrikeStaysWithinItsLimitsWithoutGainingEnergy) {
  const Vector3 directions[] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0.3f}, {-1, 0.2f, 0.5f}, {0.3f, 1, -1}};
  for (float impulse : {100.0f, 200.0f})
    for (const Vector3& d : directions) {
      const StruckArm arm = StrikeAnArm(impulse, d);
      const std::string what = std::to_string(int(impulse)) + " N s toward (" + std::to_string(d.x) + ", " +
                               std::to_string(d.y) + ", " + std::to_string(d.z) + ")";
      EXPECT_LE(arm.worstPastDeg, 5.0f) << what;
      EXPECT_LE(arm.energyGain, 0.02f) << what;
    }
}

}  // namespace
}  // namespace rb::physics

namespace rb::physics {
namespace {

// The test ragdoll gone limp (no drives, the pelvis let go of), thrown over
// the floor: it lands on its limbs and lies with them pressed under it.
float WorstPastOfALimpRagdollThrown(const Vector3& velocity, const Vector3& spin) {
  using namespace testing;
  World w;
  AddGround(w, 1.0f);
  TestRagdoll r = BuildTestRagdoll(w);
  w.DestroyJoint(r.joints[kPelvis]);
  r.joints[kPelvis] = nullptr;
  r.pelvis()->SetConstraints(Freeze::None);
  for (Joint* j : r.joints)
    if (j) j->settings().angularXDrive = j->settings().angularYZDrive = JointDrive{0, 2, 0};
  for (Body* b : r.parts) {
    b->SetVelocity(velocity);
    b->SetAngularVelocity(spin);
  }
  float worst = 0;
  for (int i = 0; i < 150; ++i) {
    w.Step(kStep);
    for (int part = 0; part < kRagdollParts; ++part)
      if (Joint* j = r.joints[part])
        worst = std::max(worst, DegreesPastLimits(*j->frame().connectedBody, *r.parts[part], j->settings()));
  }
  return worst;
}

// Thrown limp in any direction and spin, no joint of it stands more than 5
// degrees past an end at any step (with a limb pressed on the floor left to
// small steps, and joints far out on two axes read as inside by the quick
// test, 6-18 degrees in these throws).
TEST(ConfigurableJoint, ALimpRagdollThrownOnTheFloorHoldsItsLimits) {
  const struct {
    Vector3 velocity, spin;
  } throws[] = {{{-4, 1, -5}, {4, 4, 2}},  {{-4, 1, 8}, {-6, -6, -3}}, {{-4, 1, 8}, {0, 0, 0}},
                {{0, 1, -5}, {-6, -6, -3}}, {{0, 1, 8}, {0, 0, 0}},     {{4, 1, -5}, {4, 4, 2}},
                {{4, 1, 3}, {0, 0, 0}},     {{-4, 1, 3}, {0, 0, 0}}};
  for (const auto& t : throws)
    EXPECT_LE(WorstPastOfALimpRagdollThrown(t.velocity, t.spin), 5.0f)
        << "thrown at (" << t.velocity.x << ", " << t.velocity.y << ", " << t.velocity.z << ") m/s, spun ("
        << t.spin.x << ", " << t.spin.y << ", " << t.spin.z << ") rad/s";
}

// The test ragdoll standing, one shin kicked out sideways (a sweep): the
// other foot stays pressed on the floor, held by friction, while the body
// falls over it. Its ankle (twist 40, swings 10 degrees) takes the last pass
// of its limits once more than 5 degrees past, and once more than 3 past the
// pressed foot itself turns back, so it stays within 5 degrees at every step
// (1.2; with only the shin turned back 6, with the contacts keeping the last
// word 11-17).
TEST(ConfigurableJoint, APlantedAnkleHoldsItsLimitsWhenTheOtherLegIsSweptAway) {
  using namespace testing;
  const struct {
    Vector3 direction;
    float impulse;
  } sweeps[] = {{{1, 0, 0}, 100}, {{1, 0, 0}, 200}, {{1, 0.5f, 1}, 200}};
  for (const auto& sweep : sweeps) {
    World w;
    AddGround(w, 0.8f);
    TestRagdoll r = BuildTestRagdoll(w);
    for (int i = 0; i < 25; ++i) w.Step(kStep);
    Body* shin = r.parts[kLowerRightLeg];
    shin->AddForceAtPosition(glm::normalize(sweep.direction) * sweep.impulse, shin->worldCenterOfMass(),
                             ForceMode::Impulse);
    float worst = 0;
    for (int i = 0; i < 150; ++i) {
      w.Step(kStep);
      for (int foot : {kRightFoot, kLeftFoot})
        worst = std::max(worst, DegreesPastLimits(*r.joints[foot]->frame().connectedBody, *r.parts[foot],
                                                  r.joints[foot]->settings()));
    }
    EXPECT_LE(worst, 5.0f) << sweep.impulse << " N s toward (" << sweep.direction.x << ", " << sweep.direction.y
                           << ", " << sweep.direction.z << ")";
  }
}

}  // namespace
}  // namespace rb::physics
