// Rigid bodies: impulses and force modes, freeze flags, kinematic bodies, teleports.
#include <gtest/gtest.h>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"

namespace rb::physics {
namespace {

// Drives rigid bodies straight through a World, with no scene or components in between. Each test
// builds its own World, adds bodies, queues forces or sets state, calls Step and then compares the
// result with values worked out by hand. Forces only reach the velocity inside Step, so the order
// is apply, step, read. Apart from the centre of mass and drag tests, the bodies come from AddBox,
// which has gravity off unless asked for, so that a test sees only the effect it causes.
constexpr float kStep = 0.02f;

Body* AddBox(World& w, const Vector3& pos, float mass, bool gravity = false) {
  BodyDesc d;
  d.position = pos;
  d.mass = mass;
  d.useGravity = gravity;
  // Without angular drag, a spin given by an impulse is not damped while a test measures it.
  d.angularDrag = 0;
  ShapeDesc s;
  s.halfExtents = {0.2f, 0.1f, 0.3f};
  d.shapes.push_back(s);
  return w.CreateBody(d);
}

// Compares each component on its own, so a failure names the axis that is off. A tolerance of 0
// demands exact equality.
void ExpectNear(const Vector3& a, const Vector3& b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

struct ModeCase {
  ForceMode mode;
  Vector3 value;
  Vector3 expectedVelocity;  // after one step, for a 4 kg body
};

// Impulse and Force are divided by the 4 kg mass, while VelocityChange and Acceleration are not.
// Force and Acceleration are also multiplied by the step length: 200 N for 0.02 s on 4 kg gives 1
// m/s, and 50 m/s² for 0.02 s gives 1 m/s.
TEST(Body, ForceModesChangeVelocityAsTheirUnitsSay) {
  const ModeCase cases[] = {
      {ForceMode::Impulse, {2, 0, -6}, {0.5f, 0, -1.5f}},
      {ForceMode::VelocityChange, {2, 0, -6}, {2, 0, -6}},
      {ForceMode::Force, {200, 0, -100}, {200 * kStep / 4, 0, -100 * kStep / 4}},
      {ForceMode::Acceleration, {50, 10, 0}, {50 * kStep, 10 * kStep, 0}},
  };
  for (const ModeCase& c : cases) {
    World w;
    Body* b = AddBox(w, {0, 1, 0}, 4);
    b->AddForce(c.value, c.mode);
    // The call only queues the force; the velocity must stay untouched until Step consumes it.
    ExpectNear(b->velocity(), {0, 0, 0}, 1e-6f, "before the step");
    w.Step(kStep);
    ExpectNear(b->velocity(), c.expectedVelocity, 1e-4f, "after one step");
    ExpectNear(b->angularVelocity(), {0, 0, 0}, 1e-6f, "no spin at the centre");
    // A second step without a new AddForce must leave the velocity alone, which shows that the
    // queue was emptied by the first.
    w.Step(kStep);
    ExpectNear(b->velocity(), c.expectedVelocity, 1e-4f, "forces last one step only");
  }
}

TEST(Body, ImpulseAtAPointAlsoSpins) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 4);
  // The arm from the centre is (0.2, 0, 0), so the angular impulse is arm × push = (0, -0.8, 0),
  // while the linear part is still 4 / 4 = 1 m/s along z.
  b->AddForceAtPosition({0, 0, 4}, {0.2f, 1, 0}, ForceMode::Impulse);
  w.Step(kStep);
  ExpectNear(b->velocity(), {0, 0, 1}, 1e-4f, "linear part");
  EXPECT_LT(b->angularVelocity().y, -0.1f);  // +x arm, +z push: turns about -y
}

TEST(Body, ImpulseAddsToVelocitySetInTheSameFrame) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 2);
  b->AddForce({0, 4, 0}, ForceMode::Impulse);
  // Setting the velocity after queuing the impulse must not discard it: the step adds 4 / 2 = 2
  // m/s in y to the 3 m/s set in z.
  b->SetVelocity({0, 0, 3});
  w.Step(kStep);
  ExpectNear(b->velocity(), {0, 2, 3}, 1e-4f, "set velocity plus pending impulse");
}

struct FreezeCase {
  int flags;
  bool lin[3], ang[3];  // frozen axes
};

TEST(Body, FreezeFlagsHoldUnderAnObliqueImpulse) {
  const FreezeCase cases[] = {
      {Freeze::PositionX, {true, false, false}, {false, false, false}},
      {Freeze::Position, {true, true, true}, {false, false, false}},
      {Freeze::Rotation, {false, false, false}, {true, true, true}},
      {Freeze::PositionY | Freeze::RotationX | Freeze::RotationZ, {false, true, false}, {true, false, true}},
  };
  for (const FreezeCase& c : cases) {
    World w;
    Body* b = AddBox(w, {0, 1, 0}, 3, true);
    b->SetConstraints(c.flags);
    const Vector3 p0 = b->position();
    // The push acts at a corner, and its torque about the centre is (-2.7, 2.7, 0.9). With no
    // component at zero, each free axis has to move or turn, so a flag that froze too much would
    // show up.
    b->AddForceAtPosition({5, 7, -6}, p0 + Vector3(0.2f, 0.1f, 0.3f), ForceMode::Impulse);
    // The run length matters for the free Y axis. The impulse gives 7 / 3 = 2.33 m/s upwards
    // against gravity, so after 0.4 s the box is still well over 0.05 m above its start, but by
    // about 0.48 s it would be back there and the free-axis check would fail.
    for (int i = 0; i < 20; ++i) w.Step(kStep);
    const Vector3 p = b->position(), v = b->velocity(), av = b->angularVelocity();
    for (int a = 0; a < 3; ++a) {
      if (c.lin[a]) {
        // Frozen axes are compared exactly: they must not drift even by a rounding error.
        EXPECT_EQ(p[a], p0[a]) << "flags " << c.flags << " axis " << a;
        EXPECT_EQ(v[a], 0.0f) << "flags " << c.flags << " axis " << a;
      } else {
        EXPECT_GT(std::fabs(p[a] - p0[a]), 0.05f) << "flags " << c.flags << " free axis " << a;
      }
      if (c.ang[a]) EXPECT_EQ(av[a], 0.0f) << "flags " << c.flags << " rot axis " << a;
      else EXPECT_GT(std::fabs(av[a]), 0.01f) << "flags " << c.flags << " free rot axis " << a;
    }
  }
}

TEST(Body, SettingFlagsReplacesAllOfThem) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 1, true);
  b->SetConstraints(Freeze::Position);
  b->SetConstraints(Freeze::PositionX);
  EXPECT_EQ(b->constraints(), Freeze::PositionX);
  // Ten steps are 0.2 s, in which free fall covers about 0.2 m, far past the 0.01 m that the check
  // needs.
  for (int i = 0; i < 10; ++i) w.Step(kStep);
  EXPECT_LT(b->position().y, 0.99f);  // Y was released by the second set
}

TEST(Body, KinematicBodyIgnoresGravityAndImpulsesButCarriesOthers) {
  World w;
  Body* k = AddBox(w, {0, 1, 0}, 5, true);
  k->SetKinematic(true);
  k->AddForce({0, 100, 0}, ForceMode::Impulse);
  k->AddTorque({0, 100, 0}, ForceMode::Impulse);
  Body* top = AddBox(w, {0, 1.3f, 0}, 1, true);
  for (int i = 0; i < 100; ++i) w.Step(kStep);
  ExpectNear(k->position(), {0, 1, 0}, 0, "kinematic stays");
  // The kinematic box's top is at 1 + 0.1, and the upper box's half height adds another 0.1.
  EXPECT_NEAR(top->position().y, 1.2f, 0.02f);  // rests on the kinematic box
  // Released, it falls like any body.
  k->SetKinematic(false);
  for (int i = 0; i < 10; ++i) w.Step(kStep);
  // This also shows that the earlier impulse was dropped and not stored: 100 / 5 = 20 m/s upwards
  // would have carried the box up instead of letting it fall about 0.2 m.
  EXPECT_LT(k->position().y, 0.95f);
}

TEST(Body, TeleportMovesAndKeepsVelocity) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 1);
  b->SetVelocity({1, 0, 0});
  const Quaternion q = glm::angleAxis(0.5f, Vector3(0, 1, 0));
  b->SetPose({3, 4, 5}, q);
  ExpectNear(b->position(), {3, 4, 5}, 1e-5f, "teleported");
  w.Step(kStep);
  ExpectNear(b->position(), {3 + kStep, 4, 5}, 1e-4f, "moved on from there");
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is what has to be 1.
  EXPECT_NEAR(std::fabs(glm::dot(b->rotation(), q)), 1.0f, 1e-5f);
}

TEST(Body, GravityCanBeSwitchedOff) {
  World w;
  Body* b = AddBox(w, {0, 1, 0}, 1, true);
  w.Step(kStep);
  EXPECT_NEAR(b->velocity().y, -9.81f * kStep, 1e-4f);
  b->SetUseGravity(false);
  const float vy = b->velocity().y;
  w.Step(kStep);
  // Switching gravity off stops further acceleration but keeps the speed already gained, about
  // -0.196 m/s.
  EXPECT_FLOAT_EQ(b->velocity().y, vy);
}

TEST(Body, CentreOfMassFollowsTheShapes) {
  World w;
  BodyDesc d;
  d.position = {1, 2, 3};
  d.useGravity = false;
  ShapeDesc a, b;
  a.type = ShapeType::Sphere;
  a.radius = 0.1f;
  a.position = {0, -0.5f, 0};
  // Copying the radius gives both spheres equal weight, so the centre of mass lies midway at -0.4
  // in y, or 2 - 0.4 = 1.6 in the world.
  b = a;
  b.position = {0, -0.3f, 0};
  d.shapes = {a, b};
  Body* body = w.CreateBody(d);
  ExpectNear(body->worldCenterOfMass(), {1, 1.6f, 3}, 1e-4f, "between the two spheres");
  ExpectNear(body->position(), {1, 2, 3}, 1e-5f, "object frame unchanged");
}

}  // namespace
}  // namespace rb::physics

namespace rb::physics {
namespace {

// Each substep divides the velocity by 1 + h * drag. That factor stays positive however large the
// drag, so the body slows towards zero and never reverses, which the last check confirms.
TEST(Body, DragSlowsByOneOverOnePlusStepTimesDrag) {
  for (float drag : {0.5f, 5.0f}) {
    World w;
    BodyDesc d;
    d.useGravity = false;
    d.drag = drag;
    d.shapes.push_back(ShapeDesc{});
    Body* b = w.CreateBody(d);
    b->SetVelocity({10, 0, 0});
    for (int i = 0; i < 50; ++i) w.Step(0.02f);
    const float h = 0.02f / w.substeps();
    // The factor applies once per substep, hence the exponent of 50 steps times the substep count.
    // For a drag of 0.5 about 6.1 of the 10 m/s remain after the second simulated.
    const float expected = 10.0f * std::pow(1.0f / (1.0f + h * drag), 50.0f * w.substeps());
    EXPECT_NEAR(b->velocity().x, expected, 1e-3f * 10) << drag;
    EXPECT_GT(b->velocity().x, 0.0f) << drag;
  }
}

}  // namespace
}  // namespace rb::physics
