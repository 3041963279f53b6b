// Joint drives: the spring law, damping, stiffness stability and the target convention.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/PhysicsWorld.h"

namespace physics {
namespace {

constexpr float kStep = 0.02f;
constexpr float kInf = std::numeric_limits<float>::infinity();

Body* AddBox(World& w, const Vector3& pos, float mass, const Vector3& half, const Quaternion& rot = Quaternion(1, 0, 0, 0)) {
  BodyDesc d;
  d.position = pos;
  d.rotation = rot;
  d.mass = mass;
  d.useGravity = false;
  ShapeDesc s;
  s.halfExtents = half;
  d.shapes.push_back(s);
  return w.createBody(d);
}

// Signed rotation angle of q about a unit axis (twist part), radians.
float TwistAngle(const Quaternion& q, const Vector3& axis) {
  const float p = q.x * axis.x + q.y * axis.y + q.z * axis.z;
  float a = 2.0f * std::atan2(p, q.w);
  if (a > 3.14159265f) a -= 6.2831853f;
  if (a < -3.14159265f) a += 6.2831853f;
  return a;
}

float AngleDeg(const Quaternion& a, const Quaternion& b) {
  const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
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
  w.createJoint(b, {}, s);
  for (int i = 0; i < 400; ++i) {
    b->addTorque(c.torqueAxis * c.torque);
    w.step(kStep);
  }
  const float expected = c.torque / c.spring;
  const float got = TwistAngle(b->rotation(), c.torqueAxis);
  EXPECT_NEAR(got, expected, 0.1f * expected) << c.name;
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
    w.createJoint(b, {}, s);
    b->setAngularVelocity({40, -25, 30});
    float worst = 0;
    for (int i = 0; i < 250; ++i) {
      w.step(kStep);
      ASSERT_TRUE(IsFinite(b->rotation())) << spring;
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
  s.targetRotation = Quat(0.5f, 0, 0, 1);
  w.createJoint(b, {}, s);
  b->setDrag(0, 0);
  b->setAngularVelocity({0, 2, 0});
  for (int i = 0; i < 50; ++i) w.step(kStep);
  EXPECT_NEAR(b->angularVelocity().y, 2.0f, 1e-4f);
  EXPECT_NEAR(b->angularVelocity().x, 0.0f, 1e-4f);
}

TEST(Drive, MaximumForceBoundsTheDriveTorque) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 1, {0.1f, 0.1f, 0.1f});
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  s.angularXDrive = s.angularYZDrive = JointDrive{5000, 0, 5.0f};
  w.createJoint(b, {}, s);
  // 8 N m against at most 5 N m of drive: the body keeps turning.
  for (int i = 0; i < 100; ++i) {
    b->addTorque({8, 0, 0});
    w.step(kStep);
  }
  EXPECT_GT(std::fabs(b->angularVelocity().x), 1.0f);
}

TEST(Drive, HeavilyDampedDriveReturnsWithoutOvershoot) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 2, {0.05f, 0.2f, 0.05f});
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  s.angularXDrive = s.angularYZDrive = JointDrive{500, 200, kInf};
  w.createJoint(b, {}, s);
  b->setRotation(glm::angleAxis(0.6f, Vector3(1, 0, 0)));
  float last = 0.6f;
  for (int i = 0; i < 300; ++i) {
    w.step(kStep);
    const float a = TwistAngle(b->rotation(), {1, 0, 0});
    EXPECT_GT(a, -1e-3f) << "overshoot at step " << i;
    EXPECT_LE(a, last + 1e-4f) << "not monotonic at step " << i;
    last = a;
  }
  EXPECT_LT(last, 0.05f);
}

// The joint-target utility's formula (local space): with W the look rotation of
// the joint's forward and up, target := W^-1 * (goal^-1 * start) * W.
Quaternion TargetFor(const Vector3& axis, const Vector3& secondary, const Quaternion& goal, const Quaternion& start) {
  const Vector3 right = glm::normalize(axis);
  const Vector3 forward = glm::normalize(glm::cross(axis, secondary));
  const Vector3 up = glm::normalize(glm::cross(forward, right));
  const Quaternion look = glm::quat_cast(glm::mat3(glm::cross(up, forward), up, forward));
  return glm::inverse(look) * (glm::inverse(goal) * start) * look;
}

struct TargetCase {
  const char* name;
  bool connected;
  Vector3 axis, secondary;
  Quaternion goalDelta;  // applied on the start pose, in its local frame
};

class JointTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(JointTarget, TargetFromUtilityReachesRequestedLocalRotation) {
  const TargetCase& c = GetParam();
  World w;
  const Quaternion parentRot = glm::angleAxis(0.7f, glm::normalize(Vector3(0.3f, 1, -0.2f)));
  Body* parent = nullptr;
  if (c.connected) {
    parent = AddBox(w, {0, 2, 0}, 5, {0.2f, 0.2f, 0.2f}, parentRot);
    parent->setKinematic(true);
  }
  const Quaternion bodyRot = glm::angleAxis(-0.4f, glm::normalize(Vector3(1, 0.5f, 0.2f)));
  Body* b = AddBox(w, {0, 1.6f, 0}, 1, {0.05f, 0.2f, 0.08f}, bodyRot);
  JointFrameDesc f;
  f.connectedBody = parent;
  f.anchor = {0, 0.2f, 0};
  f.axis = c.axis;
  f.secondaryAxis = c.secondary;
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  s.angularXDrive = s.angularYZDrive = JointDrive{3000, 60, kInf};
  Joint* j = w.createJoint(b, f, s);
  const Quaternion start = c.connected ? glm::inverse(parentRot) * bodyRot : bodyRot;
  const Quaternion goal = start * c.goalDelta;
  Quaternion t = TargetFor(c.axis, c.secondary, goal, start);
  t *= 1.7f;  // targets are raw components; the scale must not matter
  j->settings().targetRotation = t;
  for (int i = 0; i < 150; ++i) w.step(kStep);
  const Quaternion local = c.connected ? glm::inverse(parent->rotation()) * b->rotation() : b->rotation();
  EXPECT_LT(AngleDeg(local, goal), 1.0f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JointTarget,
    ::testing::Values(
        TargetCase{"ConnectedOblique", true, {1, 1, 0}, {0, 0, 1}, glm::angleAxis(0.8f, glm::normalize(Vector3(1, -2, 0.5f)))},
        TargetCase{"ConnectedSkewSecondary", true, {0.2f, 0.1f, 1}, {1, 1, 0}, glm::angleAxis(-1.1f, glm::normalize(Vector3(0, 1, 1)))},
        TargetCase{"WorldOblique", false, {1, 1, 0}, {0, 0, 1}, glm::angleAxis(0.8f, glm::normalize(Vector3(1, -2, 0.5f)))},
        TargetCase{"WorldSkewSecondary", false, {0, -1, 0.3f}, {1, 0.2f, 0}, glm::angleAxis(1.3f, glm::normalize(Vector3(-1, 0.3f, 0.4f)))}),
    [](const ::testing::TestParamInfo<TargetCase>& i) { return std::string(i.param.name); });

TEST(JointTarget, IdentityHoldsTheCreationPose) {
  World w;
  const Quaternion rot = glm::angleAxis(0.9f, glm::normalize(Vector3(0, 1, 1)));
  Body* b = AddBox(w, {0, 1, 0}, 1, {0.1f, 0.2f, 0.1f}, rot);
  JointSettings s;
  s.angularXDrive = s.angularYZDrive = JointDrive{2000, 50, kInf};
  JointFrameDesc f;
  f.axis = {0, 0, 1};
  f.secondaryAxis = {1, 1, 0};
  w.createJoint(b, f, s);
  b->setAngularVelocity({3, -2, 1});
  for (int i = 0; i < 100; ++i) w.step(kStep);
  EXPECT_LT(AngleDeg(b->rotation(), rot), 0.5f);
}

}  // namespace
}  // namespace physics
