// Dry friction of a resting box: below the friction bound a sideways push must
// not move it, and the floor's friction stays within its bound, with either way
// of solving the contacts' friction (World::SetContactFriction). The box is a
// fighter's foot (1.7 kg, 10 x 8 x 15.9 cm).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"
#include "tests/physics/ShapeTestSupport.h"

namespace rb::physics {
namespace {

constexpr float kStep = 0.02f;
constexpr float kG = 9.81f;
constexpr float kFootMass = 1.7f;
constexpr float kMu = 1.04f;  // both surfaces: the pair's friction is the same
const Vector3 kFootHalf{0.05f, 0.04f, 0.0795f};

Body* AddFoot(World& w, float friction) {
  BodyDesc d;
  d.mass = kFootMass;
  d.position = {0, kFootHalf.y, 0};
  ShapeDesc s = Box(kFootHalf);
  s.material = Material{friction, 0};
  d.shapes.push_back(s);
  return w.CreateBody(d);
}

// The foot resting on the floor, friction solved the given way.
struct FootOnFloor {
  World w;
  Body* foot;
  explicit FootOnFloor(ContactFriction friction, float floorFriction = kMu) {
    w.SetContactFriction(friction);
    AddFloor(w, floorFriction);
    foot = AddFoot(w, kMu);
  }
};

// Sideways drift (metres) over `seconds` of a steady push of `fraction` of the
// friction bound along `dir`, after half a second of settling. Checks on the way
// that the floor's friction never exceeds friction times its normal impulse.
float Drift(World& w, Body* foot, float fraction, Vector3 dir, float seconds) {
  for (int i = 0; i < 25; ++i) w.Step(kStep);
  const Vector3 start = foot->position();
  const Vector3 push = glm::normalize(dir) * (fraction * kMu * kFootMass * kG);
  w.SetSupportProbe(true);
  const int steps = static_cast<int>(seconds / kStep);
  float normal = 0;
  for (int i = 0; i < steps; ++i) {
    foot->AddForce(push);
    w.Step(kStep);
    const World::SupportImpulse s = w.TakeSupportImpulse(foot);
    EXPECT_LE(s.frictionUsed, s.frictionBound * 1.001f + 1e-6f) << "step " << i;
    normal += s.normal.y;
  }
  EXPECT_NEAR(normal, kFootMass * kG * kStep * steps, 0.03f * kFootMass * kG * kStep * steps);
  const Vector3 moved = foot->position() - start;
  return std::hypot(moved.x, moved.z);
}

constexpr ContactFriction kFrictions[] = {ContactFriction::Row, ContactFriction::Cone};
const char* Name(ContactFriction f) { return f == ContactFriction::Cone ? "cone" : "row"; }

struct Case {
  const char* name;
  float fraction;  // of mu * N
  Vector3 dir;
};

class SteadyPush : public ::testing::TestWithParam<std::tuple<Case, ContactFriction>> {};

TEST_P(SteadyPush, HoldsBelowTheFrictionBound) {
  const auto [c, friction] = GetParam();
  FootOnFloor f(friction);
  World& w = f.w;
  Body* foot = f.foot;
  constexpr float kSeconds = 2.0f;
  EXPECT_LT(Drift(w, foot, c.fraction, c.dir, kSeconds), 0.001f * kSeconds) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Friction, SteadyPush,
                         ::testing::Combine(::testing::Values(Case{"half, sideways", 0.5f, {1, 0, 0}},
                                                              Case{"0.9, sideways", 0.9f, {1, 0, 0}},
                                                              Case{"0.9, along the foot", 0.9f, {0, 0, 1}},
                                                              Case{"0.9, diagonal", 0.9f, {1, 0, 0.7f}}),
                                            ::testing::ValuesIn(kFrictions)),
                         [](const auto& info) {
                           std::string n = std::string(std::get<0>(info.param).name) + ", " +
                                           Name(std::get<1>(info.param));
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Past the bound the foot slides, and friction takes no more than its bound:
// the foot speeds up at (push - friction x weight) / mass. (With one row per
// point, points that stopped pushing under the push kept the friction they were
// warm-started with, and the foot did not move at 1.1.)
TEST(Friction, InTheConeAPushPastTheBoundSlidesTheFootAtTheRateLeftOver) {
  for (const float fraction : {1.1f, 1.5f}) {
    FootOnFloor f(ContactFriction::Cone);
    World& w = f.w;
    Body* foot = f.foot;
    constexpr float kSeconds = 1.0f;
    const float expected = 0.5f * (fraction - 1) * kMu * kG * kSeconds * kSeconds;
    EXPECT_NEAR(Drift(w, foot, fraction, {1, 0, 0}, kSeconds), expected, 0.1f * expected) << fraction;
  }
}

// A foot under a heavy leg: a 35 kg body (its rotation held, so it cannot tip)
// on a ball joint at the foot's top, pushed sideways with a tenth and a fifth of
// the friction bound of the whole weight (what a stance foot carries in a
// step). With one friction row per point the foot drifted 10-13 cm in 2 s.
TEST(Friction, InTheConeAFootUnderAHeavyLegHoldsItsShareOfAStep) {
  for (const float fraction : {0.1f, 0.2f}) {
    FootOnFloor f(ContactFriction::Cone);
    World& w = f.w;
    Body* foot = f.foot;
    BodyDesc d;
    d.mass = 35;
    d.position = {0, 2 * kFootHalf.y + 0.25f, 0};
    d.constraints = Freeze::Rotation;
    d.shapes.push_back(Box({0.08f, 0.2f, 0.08f}));
    Body* leg = w.CreateBody(d);
    JointFrameDesc frame;
    frame.connectedBody = leg;
    frame.anchor = {0, kFootHalf.y, 0};
    JointSettings s;
    s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
    w.CreateJoint(foot, frame, s);
    for (int i = 0; i < 25; ++i) w.Step(kStep);
    const Vector3 start = foot->position();
    const float weight = (kFootMass + d.mass) * kG;
    for (int i = 0; i < 100; ++i) {
      leg->AddForce(Vector3(fraction * kMu * weight, 0, 0));
      w.Step(kStep);
    }
    const Vector3 moved = foot->position() - start;
    EXPECT_LT(std::hypot(moved.x, moved.z), 0.002f) << fraction;
  }
}

// A push that turns (the way a leg's push turns through a step) must not walk
// the foot away either, as long as it stays below the bound.
TEST(Friction, APushTurningBelowTheBoundLeavesTheFootInPlace) {
  for (const ContactFriction friction : kFrictions) {
  FootOnFloor f(friction);
  World& w = f.w;
  Body* foot = f.foot;
  for (int i = 0; i < 25; ++i) w.Step(kStep);
  const Vector3 start = foot->position();
  for (int i = 0; i < 100; ++i) {
    const float a = 2 * glm::pi<float>() * i / 50.0f;  // one turn a second
    foot->AddForce(Vector3(std::cos(a), 0, std::sin(a)) * (0.8f * kMu * kFootMass * kG));
    w.Step(kStep);
  }
  const Vector3 moved = foot->position() - start;
  EXPECT_LT(std::hypot(moved.x, moved.z), 0.002f) << Name(friction);
  }
}

// The pair's friction is the mean of the two surfaces' values: a foot of 1.04 on
// a floor of 0.6 holds 0.95 of 0.82 of its weight, and the floor's friction stays
// within 0.82 of its normal impulse.
TEST(Friction, TwoSurfacesMeetAtTheMeanOfTheirValues) {
  const float mu = (kMu + 0.6f) / 2;
  for (const ContactFriction friction : kFrictions) {
  FootOnFloor f(friction, 0.6f);
  World& w = f.w;
  Body* foot = f.foot;
  for (int i = 0; i < 25; ++i) w.Step(kStep);
  const Vector3 start = foot->position();
  w.SetSupportProbe(true);
  for (int i = 0; i < 50; ++i) {
    foot->AddForce(Vector3(0.95f * mu * kFootMass * kG, 0, 0));
    w.Step(kStep);
    const World::SupportImpulse s = w.TakeSupportImpulse(foot);
    EXPECT_NEAR(s.frictionBound, mu * s.normal.y, 1e-3f * mu * s.normal.y + 1e-6f);
  }
  EXPECT_LT(std::fabs(foot->position().x - start.x), 0.001f) << Name(friction);
  }
}

// The probe reports what the floor did: a resting foot's normal impulse is its
// weight times the time, and a body that touches nothing reports nothing.
TEST(Friction, TheSupportProbeReadsTheFloorsImpulses) {
  World w;
  AddFloor(w, kMu);
  Body* foot = AddFoot(w, kMu);
  BodyDesc d;
  d.position = {3, 2, 0};
  d.useGravity = false;
  d.shapes.push_back(Box(kFootHalf));
  Body* floating = w.CreateBody(d);
  for (int i = 0; i < 25; ++i) w.Step(kStep);
  w.SetSupportProbe(true);
  for (int i = 0; i < 10; ++i) w.Step(kStep);
  const World::SupportImpulse s = w.TakeSupportImpulse(foot);
  EXPECT_EQ(s.solverSteps, 10 * w.substeps());
  EXPECT_NEAR(s.normal.y, kFootMass * kG * 10 * kStep, 0.02f * kFootMass * kG * 10 * kStep);
  EXPECT_NEAR(s.frictionBound, kMu * s.normal.y, 1e-3f);
  EXPECT_GT(s.pointSteps, 0);
  EXPECT_LT(s.slip, 0.01f * s.pointSteps);
  EXPECT_EQ(w.TakeSupportImpulse(foot).solverSteps, 0);  // read: reset
  const World::SupportImpulse none = w.TakeSupportImpulse(floating);
  EXPECT_EQ(none.pointSteps, 0);
  EXPECT_EQ(glm::length(none.normal), 0.0f);
}

}  // namespace
}  // namespace rb::physics
