// Joint drives: the spring law, damping, stiffness stability and the target convention.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"
#include "fighter/ConfigurableJointExtensions.h"
#include "tests/physics/TestRagdoll.h"

namespace rb::physics {
namespace {

// Each test builds its own world, attaches a gravity-free box with a joint whose angular drives
// are set, steps the world and compares the box's rotation or spin with what the drive should
// give. The pose at CreateJoint is the drive's zero, so disturbances such as a turn, a spin or a
// new target come after that call. TwistAngle gives a signed angle about one axis, and AngleDeg an
// unsigned distance between two rotations. The two parameterized suites cover the spring law and
// the target convention, and the plain tests cover single edge cases.
constexpr float kStep = 0.02f;
// As a drive's maximum force this removes the cap, so only spring and damper shape the torque.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Drive tests measure the drive alone: their boxes ignore gravity.
Body* AddBox(World& w, const Vector3& pos, float mass, const Vector3& half, const Quaternion& rot = Quaternion(1, 0, 0, 0)) {
  // The testing namespace here is a nearer one than gtest's, which is why gtest names in this file
  // need their leading "::".
  return testing::AddBox(w, pos, mass, half, rot, /*useGravity=*/false);
}

// Signed rotation angle of q about a unit axis (twist part), radians.
float TwistAngle(const Quaternion& q, const Vector3& axis) {
  const float p = q.x * axis.x + q.y * axis.y + q.z * axis.z;
  // atan2 times two spans -2 pi to 2 pi, and the wrap below brings it into -pi to pi. This makes q
  // and -q, the same rotation, read alike: for w = -1 and p = 0 the result is 2 pi, which wraps to
  // about 0.
  float a = 2.0f * std::atan2(p, q.w);
  if (a > 3.14159265f) a -= 6.2831853f;
  if (a < -3.14159265f) a += 6.2831853f;
  return a;
}

float AngleDeg(const Quaternion& a, const Quaternion& b) {
  // The absolute value treats q and -q as one rotation, so the result lies between 0 and 180
  // degrees.
  const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  // Rounding can push the dot product of two unit quaternions just above 1, where acos would
  // return NaN.
  return 2.0f * std::acos(std::fmin(1.0f, d)) * 57.2957795f;
}

struct SpringCase {
  const char* name;
  float spring;
  float damper;
  float mass;
  Vector3 half;
  Vector3 torqueAxis;  // world; the joint frame is the identity
  float torque;
};

class DriveSpringLaw : public ::testing::TestWithParam<SpringCase> {};

// A constant torque settles the drive at deflection torque / spring, whatever the
// body's inertia and whichever drive (X or YZ) holds it.
TEST_P(DriveSpringLaw, ConstantTorqueDeflectsByTorqueOverSpring) {
  const SpringCase& c = GetParam();
  World w;
  Body* b = AddBox(w, {0, 1, 0}, c.mass, c.half);
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  s.angularXDrive = s.angularYZDrive = JointDrive{c.spring, c.damper, kInf};
  w.CreateJoint(b, {}, s);
  for (int i = 0; i < 400; ++i) {
    // The torque is added again before each step to keep the load constant over the 8 seconds.
    b->AddTorque(c.torqueAxis * c.torque);
    w.Step(kStep);
  }
  // For the first case this is 50 / 500 = 0.1 rad, accepted within 0.01 rad.
  const float expected = c.torque / c.spring;
  const float got = TwistAngle(b->rotation(), c.torqueAxis);
  EXPECT_NEAR(got, expected, 0.1f * expected) << c.name;
  // A body still swinging could pass through the expected angle by chance, so it must also have
  // come to rest.
  EXPECT_LT(glm::length(b->angularVelocity()), 1e-2f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriveSpringLaw,
    ::testing::Values(SpringCase{"x drive, limb", 500, 20, 2, {0.05f, 0.2f, 0.05f}, {1, 0, 0}, 50},
                      SpringCase{"yz drive about y", 500, 20, 2, {0.05f, 0.2f, 0.05f}, {0, 1, 0}, 50},
                      SpringCase{"yz drive about z", 600, 100, 14, {0.16f, 0.1f, 0.1f}, {0, 0, 1}, 30},
                      SpringCase{"stiff trunk", 5000, 0, 26, {0.18f, 0.28f, 0.11f}, {1, 0, 0}, 400},
                      SpringCase{"light and stiff", 1e5f, 10, 0.2f, {0.03f, 0.03f, 0.03f}, {0, 0, 1}, 2000},
                      SpringCase{"soft on heavy", 25, 5, 26, {0.18f, 0.28f, 0.11f}, {0, 1, 0}, 5},
                      SpringCase{"soft damped", 150, 30, 10, {0.3f, 0.1f, 0.3f}, {1, 0, 0}, 30}),
    [](const ::testing::TestParamInfo<SpringCase>& i) {
      // gtest allows only letters, digits and underscores in these names, so "x drive, limb"
      // becomes "x_drive__limb".
      std::string n = i.param.name;
      for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(Drive, StiffSpringOnLightBodyStaysStable) {
  for (float spring : {5000.0f, 1e5f}) {
    World w;
    Body* b = AddBox(w, {0, 1, 0}, 0.1f, {0.02f, 0.05f, 0.02f});
    JointSettings s;
    s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
    s.angularXDrive = s.angularYZDrive = JointDrive{spring, 0, kInf};
    w.CreateJoint(b, {}, s);
    // About 56 rad/s, over 60 degrees in one step if nothing held the body, and with a zero damper
    // the settings offer no damping to absorb it.
    b->SetAngularVelocity({40, -25, 30});
    float worst = 0;
    for (int i = 0; i < 250; ++i) {
      w.Step(kStep);
      // This check must come first: with a NaN rotation, fmin in AngleDeg would pick 1 and report
      // an angle of 0, so a blown-up body would pass.
      ASSERT_TRUE(IsFinite(b->rotation())) << spring;
      // The first 51 steps, about a second, are left out so the initial swing can die away.
      if (i > 50) worst = std::fmax(worst, AngleDeg(b->rotation(), Quaternion(1, 0, 0, 0)));
    }
    EXPECT_LT(worst, 1.0f) << spring;
  }
}

TEST(Drive, SpringAndDamperZeroExertNothing) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 1, {0.1f, 0.1f, 0.1f});
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  s.angularXDrive = s.angularYZDrive = JointDrive{0, 0, kInf};
  // A target away from the start pose gives the drive an error to act on, so any torque it still
  // exerted would change the spin.
  s.targetRotation = Quat(0.5f, 0, 0, 1);
  w.CreateJoint(b, {}, s);
  // Drag would slow the spin by itself and hide whether the drive did.
  b->SetDrag(0, 0);
  b->SetAngularVelocity({0, 2, 0});
  for (int i = 0; i < 50; ++i) w.Step(kStep);
  EXPECT_NEAR(b->angularVelocity().y, 2.0f, 1e-4f);
  EXPECT_NEAR(b->angularVelocity().x, 0.0f, 1e-4f);
}

TEST(Drive, MaximumForceBoundsTheDriveTorque) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 1, {0.1f, 0.1f, 0.1f});
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  // Without the cap this spring would balance the 8 N m at 8 / 5000 = 0.0016 rad and the body
  // would stop there.
  s.angularXDrive = s.angularYZDrive = JointDrive{5000, 0, 5.0f};
  w.CreateJoint(b, {}, s);
  // 8 N m against at most 5 N m of drive: the body keeps turning.
  for (int i = 0; i < 100; ++i) {
    b->AddTorque({8, 0, 0});
    w.Step(kStep);
  }
  EXPECT_GT(std::fabs(b->angularVelocity().x), 1.0f);
}

TEST(Drive, HeavilyDampedDriveReturnsWithoutOvershoot) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 2, {0.05f, 0.2f, 0.05f});
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  // Damper over spring gives a decay time of about 200 / 500 = 0.4 s, so the 6 s run leaves ample
  // time to return.
  s.angularXDrive = s.angularYZDrive = JointDrive{500, 200, kInf};
  w.CreateJoint(b, {}, s);
  // Turned after the joint is made, so the 0.6 rad counts as an error to correct and not as the
  // rest pose.
  b->SetRotation(glm::angleAxis(0.6f, Vector3(1, 0, 0)));
  float last = 0.6f;
  for (int i = 0; i < 300; ++i) {
    w.Step(kStep);
    const float a = TwistAngle(b->rotation(), {1, 0, 0});
    EXPECT_GT(a, -1e-3f) << "overshoot at step " << i;
    // Compared with the step before, not with the start, so even a brief swing back outward fails.
    EXPECT_LE(a, last + 1e-4f) << "not monotonic at step " << i;
    last = a;
  }
  EXPECT_LT(last, 0.05f);
}

struct TargetCase {
  const char* name;
  bool connected;
  bool worldSpace;  // joint configured in world space: the utility takes world rotations
  Vector3 axis, secondary;
  Quaternion goalDelta;  // applied on the start pose, in its local frame
};

class JointTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(JointTarget, TargetFromUtilityReachesRequestedLocalRotation) {
  const TargetCase& c = GetParam();
  World w;
  // Parent and body are turned about different oblique axes, so a swapped multiplication order or
  // a missing inverse would show in the result.
  const Quaternion parentRot = glm::angleAxis(0.7f, glm::normalize(Vector3(0.3f, 1, -0.2f)));
  Body* parent = nullptr;
  if (c.connected) {
    parent = AddBox(w, {0, 2, 0}, 5, {0.2f, 0.2f, 0.2f}, parentRot);
    // A kinematic parent does not yield to the drive's reaction, so only the body moves toward the
    // goal.
    parent->SetKinematic(true);
  }
  const Quaternion bodyRot = glm::angleAxis(-0.4f, glm::normalize(Vector3(1, 0.5f, 0.2f)));
  Body* b = AddBox(w, {0, 1.6f, 0}, 1, {0.05f, 0.2f, 0.08f}, bodyRot);
  JointFrameDesc f;
  f.connectedBody = parent;
  f.anchor = {0, 0.2f, 0};
  f.axis = c.axis;
  f.secondaryAxis = c.secondary;
  f.configuredInWorldSpace = c.worldSpace;
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  s.angularXDrive = s.angularYZDrive = JointDrive{3000, 60, kInf};
  Joint* j = w.CreateJoint(b, f, s);
  // Rotations are relative to the parent when there is one and to the world otherwise; the final
  // measurement uses the same convention.
  const Quaternion start = c.connected ? glm::inverse(parentRot) * bodyRot : bodyRot;
  const Quaternion goal = start * c.goalDelta;
  using Extensions = ConfigurableJointExtensions;
  // The space passed here must match configuredInWorldSpace in the joint's frame, or the target is
  // expressed in the wrong axes.
  Quaternion t = Extensions::TargetRotationFor(c.axis, c.secondary, goal, start,
                                               c.worldSpace ? Extensions::Space::World : Extensions::Space::Self);
  t *= 1.7f;  // targets are raw components; the scale must not matter
  j->settings().targetRotation = t;
  for (int i = 0; i < 150; ++i) w.Step(kStep);
  const Quaternion local = c.connected ? glm::inverse(parent->rotation()) * b->rotation() : b->rotation();
  // The goals lie 0.8 to 1.3 rad (about 46 to 74 degrees) from the start, so a drive that ignored
  // its target would fail clearly.
  EXPECT_LT(AngleDeg(local, goal), 1.0f) << c.name;
}

// The axes are not unit length and some secondaries are not perpendicular to them: (0.2, 0.1, 1)
// and (1, 1, 0) have dot product 0.3. The utility and the joint must therefore build the same
// orthonormal frame from them.
INSTANTIATE_TEST_SUITE_P(
    Cases, JointTarget,
    ::testing::Values(
        TargetCase{"ConnectedOblique", true, false, {1, 1, 0}, {0, 0, 1}, glm::angleAxis(0.8f, glm::normalize(Vector3(1, -2, 0.5f)))},
        TargetCase{"ConnectedSkewSecondary", true, false, {0.2f, 0.1f, 1}, {1, 1, 0}, glm::angleAxis(-1.1f, glm::normalize(Vector3(0, 1, 1)))},
        TargetCase{"WorldOblique", false, false, {1, 1, 0}, {0, 0, 1}, glm::angleAxis(0.8f, glm::normalize(Vector3(1, -2, 0.5f)))},
        TargetCase{"WorldSkewSecondary", false, false, {0, -1, 0.3f}, {1, 0.2f, 0}, glm::angleAxis(1.3f, glm::normalize(Vector3(-1, 0.3f, 0.4f)))},
        TargetCase{"WorldSpaceFrame", false, true, {0.2f, 0.1f, 1}, {1, 1, 0}, glm::angleAxis(-1.1f, glm::normalize(Vector3(0, 1, 1)))}),
    [](const ::testing::TestParamInfo<TargetCase>& i) { return std::string(i.param.name); });

// The target is left at its default while the body starts 0.9 rad from the world's axes, so a
// drive aiming at the world identity would end about 52 degrees off.
TEST(JointTarget, IdentityHoldsTheCreationPose) {
  World w;
  const Quaternion rot = glm::angleAxis(0.9f, glm::normalize(Vector3(0, 1, 1)));
  Body* b = AddBox(w, {0, 1, 0}, 1, {0.1f, 0.2f, 0.1f}, rot);
  JointSettings s;
  s.angularXDrive = s.angularYZDrive = JointDrive{2000, 50, kInf};
  JointFrameDesc f;
  f.axis = {0, 0, 1};
  f.secondaryAxis = {1, 1, 0};
  w.CreateJoint(b, f, s);
  b->SetAngularVelocity({3, -2, 1});
  for (int i = 0; i < 100; ++i) w.Step(kStep);
  EXPECT_LT(AngleDeg(b->rotation(), rot), 0.5f);
}

}  // namespace
}  // namespace rb::physics
