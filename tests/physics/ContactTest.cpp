// Contacts: collision-begin reports, triggers, ignored pairs, continuous detection.
#include <gtest/gtest.h>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"
#include "tests/physics/TestRagdoll.h"

namespace rb::physics {
namespace {

// Checks when a World reports that two shapes began to touch, and which pairs it leaves out:
// triggers, ignored pairs, jointed bodies, and kinematic against static. Shapes are told apart by
// key pointers, for which the tests use the addresses of local ints; the address is what counts,
// not the int's value. The event list covers the latest step, so tests that count episodes read it
// after each Step and add up the results. A resting contact adds nothing further, so a total of
// one means a single unbroken episode.
constexpr float kStep = 0.02f;

Body* AddSphere(World& w, const Vector3& pos, float r, const void* key, bool trigger = false,
                CollisionDetectionMode mode = CollisionDetectionMode::Discrete) {
  BodyDesc d;
  d.position = pos;
  d.mass = 1;
  d.collisionDetectionMode = mode;
  ShapeDesc s;
  s.type = ShapeType::Sphere;
  s.radius = r;
  s.trigger = trigger;
  s.key = key;
  d.shapes.push_back(s);
  return w.CreateBody(d);
}

Body* AddStaticBox(World& w, const Vector3& pos, const Vector3& half, const void* key) {
  BodyDesc d;
  d.isStatic = true;
  d.position = pos;
  ShapeDesc s;
  s.halfExtents = half;
  s.key = key;
  d.shapes.push_back(s);
  return w.CreateBody(d);
}

// Counts the latest step's events that involve the key on either side, since a shape may be
// reported as A or as B. Matches are appended to the optional list without clearing it, so a
// caller can gather events over many steps.
int CountFor(const World& w, const void* key, std::vector<ContactEvent>* out = nullptr) {
  int n = 0;
  for (const ContactEvent& e : w.contactEvents())
    if (e.shapeA == key || e.shapeB == key) {
      ++n;
      if (out) out->push_back(e);
    }
  return n;
}

TEST(Contact, BeginsOncePerTouchingEpisodeWithPointOnBothSurfaces) {
  World w;
  int groundKey, ballKey;
  AddStaticBox(w, {0, -0.5f, 0}, {5, 0.5f, 5}, &groundKey);
  Body* ball = AddSphere(w, {0, 1, 0}, 0.25f, &ballKey);
  std::vector<ContactEvent> events;
  int begins = 0;
  for (int i = 0; i < 150; ++i) {
    w.Step(kStep);
    begins += CountFor(w, &ballKey, &events);
  }
  ASSERT_EQ(begins, 1);  // fell, landed, rests: one episode
  const ContactEvent& e = events[0];
  EXPECT_NEAR(e.point.y, 0.0f, 0.02f);  // on the ground's top and on the ball's bottom
  EXPECT_NEAR(glm::length(e.point - ball->position()), 0.25f, 0.02f);
  const bool ballIsA = e.shapeA == &ballKey;
  // Which of the two shapes becomes A is not fixed, so the expected signs depend on it. The normal
  // points from B to A, and the relative velocity is A's minus B's.
  EXPECT_NEAR(e.normal.y, ballIsA ? 1.0f : -1.0f, 1e-3f);  // from B towards A
  // The ball's centre falls from 1 to 0.25, so it lands at sqrt(2 * 9.81 * 0.75), about 3.84 m/s.
  const float impact = std::sqrt(2 * 9.81f * 0.75f);
  EXPECT_NEAR(e.relativeVelocity.y, ballIsA ? -impact : impact, 0.3f);
  EXPECT_EQ(ballIsA ? e.bodyA : e.bodyB, ball);

  // Lifted clear, it lands again: a second episode.
  ball->SetPosition({0, 1, 0});
  ball->SetVelocity({0, 0, 0});
  for (int i = 0; i < 100; ++i) {
    w.Step(kStep);
    begins += CountFor(w, &ballKey);
  }
  // The count runs on from the first episode: one landing before the lift and one after it.
  EXPECT_EQ(begins, 2);
}

TEST(Contact, TriggersReportNothingAndLetBodiesThrough) {
  World w;
  int groundKey, triggerKey, ballKey;
  AddStaticBox(w, {0, -0.5f, 0}, {5, 0.5f, 5}, &groundKey);
  AddStaticBox(w, {2, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, &triggerKey);
  {
    // Turns the box just added into a trigger by replacing its shapes with an edited copy. This
    // relies on that box being the last body in the world, so it has to come before the spheres
    // are added.
    std::vector<ShapeDesc> s = w.bodies().back()->shapes();
    s[0].trigger = true;
    w.bodies().back()->SetShapes(s);
  }
  Body* falling = AddSphere(w, {0, 1, 0}, 0.2f, &ballKey, true);  // a trigger ball
  Body* ball = AddSphere(w, {2, 2, 0}, 0.2f, &ballKey + 1);       // solid ball over the trigger box
  int events = 0;
  for (int i = 0; i < 100; ++i) {
    w.Step(kStep);
    events += CountFor(w, &ballKey) + CountFor(w, &triggerKey);
  }
  EXPECT_EQ(events, 0);
  EXPECT_LT(falling->position().y, -1.0f);  // fell through the ground
  // The trigger box's top is at y = 1, so a ball that collided with it would rest at 1.2 and not
  // at 0.2.
  EXPECT_NEAR(ball->position().y, 0.2f, 0.02f);  // passed the trigger box, rests on the ground
}

TEST(Contact, IgnoredPairsPassThroughEachOther) {
  for (bool ignore : {false, true}) {
    World w;
    w.SetGravity({0, 0, 0});
    int ka, kb;
    Body* a = AddSphere(w, {-1, 0, 0}, 0.2f, &ka);
    Body* b = AddSphere(w, {1, 0, 0}, 0.2f, &kb);
    w.IgnoreCollision(&ka, &kb, ignore);
    // Asking with the keys swapped shows that the rule belongs to the pair, not to an order.
    EXPECT_EQ(w.IsIgnoringCollision(&kb, &ka), ignore);
    a->SetVelocity({2, 0, 0});
    b->SetVelocity({-2, 0, 0});
    int begins = 0;
    for (int i = 0; i < 50; ++i) {
      w.Step(kStep);
      begins += CountFor(w, &ka);
    }
    if (ignore) {
      // The balls close in at 2 m/s each. Ignored, the first ends near x = 1 after one second;
      // otherwise they meet after 0.4 s with centres 0.4 m apart, the first at -0.2.
      EXPECT_GT(a->position().x, 0.5f);
      EXPECT_EQ(begins, 0);
    } else {
      EXPECT_LT(a->position().x, -0.15f);
      EXPECT_EQ(begins, 1);
    }
  }
}

// The rule is kept per pair of shapes, not per body: the foot may pass through the ground while
// the hand on the same body still lands.
TEST(Contact, IgnoringOneShapeOfACompoundKeepsTheOthers) {
  World w;
  int groundKey, footKey, handKey;
  AddStaticBox(w, {0, -0.5f, 0}, {5, 0.5f, 5}, &groundKey);
  BodyDesc d;
  d.position = {0, 1, 0};
  ShapeDesc foot, hand;
  foot.type = hand.type = ShapeType::Sphere;
  foot.radius = hand.radius = 0.1f;
  foot.key = &footKey;
  hand.key = &handKey;
  foot.position = {0, -0.4f, 0};
  hand.position = {0.5f, 0, 0};
  d.shapes = {foot, hand};
  Body* body = w.CreateBody(d);
  w.IgnoreCollision(&footKey, &groundKey);
  float lowestFoot = 1, lowestHand = 1;
  for (int i = 0; i < 150; ++i) {
    w.Step(kStep);
    // The body tips over once the hand lands, so the part's position is turned by the body's
    // rotation, and the lowest point of the whole run is kept instead of the last one.
    lowestFoot = std::fmin(lowestFoot, (body->position() + body->rotation() * foot.position).y);
    lowestHand = std::fmin(lowestHand, (body->position() + body->rotation() * hand.position).y);
  }
  // A colliding foot would stop with its centre at its radius, 0.1, so going below -0.15 means it
  // passed the surface completely.
  EXPECT_LT(lowestFoot, -0.15f);  // the foot sinks into the ground
  EXPECT_GT(lowestHand, 0.05f);   // the hand still rests on it
}

TEST(Contact, ContinuousDetectionStopsAFastBodyAtAThinWall) {
  for (auto mode : {CollisionDetectionMode::Discrete, CollisionDetectionMode::Continuous}) {
    World w;
    w.SetGravity({0, 0, 0});
    int wallKey, ballKey;
    AddStaticBox(w, {0, 0, 0}, {0.02f, 1, 1}, &wallKey);
    Body* ball = AddSphere(w, {-1, 0, 0}, 0.04f, &ballKey, false, mode);
    // At 300 m/s the ball covers 6 m in a step, while the wall is 0.04 m thick and the ball 0.08 m
    // wide. Discrete detection only looks at the positions reached and misses the wall between
    // them.
    ball->SetVelocity({300, 0, 0});
    int begins = 0;
    for (int i = 0; i < 10; ++i) {
      w.Step(kStep);
      begins += CountFor(w, &ballKey);
    }
    if (mode == CollisionDetectionMode::Discrete) {
      EXPECT_GT(ball->position().x, 1.0f) << "discrete tunnels";
    } else {
      EXPECT_LT(ball->position().x, 0.0f) << "continuous stops at the wall";
      EXPECT_EQ(begins, 1);
    }
  }
}

// Spheres of radius 0.3 with centres 0.4 m apart overlap by 0.2 m. If contacts acted on the pair,
// they would push against the joint, which has to hold the 0.4 m.
TEST(Contact, JointedBodiesDoNotCollide) {
  World w;
  w.SetGravity({0, 0, 0});
  int ka, kb;
  Body* a = AddSphere(w, {0, 0, 0}, 0.3f, &ka);
  Body* b = AddSphere(w, {0.4f, 0, 0}, 0.3f, &kb);  // overlapping
  JointFrameDesc f;
  f.connectedBody = a;
  w.CreateJoint(b, f, FixedJointSettings());
  for (int i = 0; i < 20; ++i) w.Step(kStep);
  EXPECT_NEAR(b->position().x - a->position().x, 0.4f, 1e-3f);
  EXPECT_EQ(CountFor(w, &ka), 0);
}

}  // namespace
}  // namespace rb::physics

namespace rb::physics {
namespace {

// Neither body can be moved by a contact, so their overlap must give no event. The check sits
// inside the loop because the first step, when a touch would begin, matters most.
TEST(Contact, KinematicAgainstStaticReportsNothing) {
  World w;
  int groundKey = 0, plankKey = 0;
  BodyDesc g;
  g.isStatic = true;
  ShapeDesc box;
  box.halfExtents = {2, 0.5f, 2};
  box.key = &groundKey;
  g.shapes.push_back(box);
  w.CreateBody(g);
  BodyDesc d;
  d.kinematic = true;
  d.position = {0, 0.55f, 0};  // overlapping the ground
  ShapeDesc plank;
  plank.key = &plankKey;
  d.shapes.push_back(plank);
  w.CreateBody(d);
  for (int i = 0; i < 10; ++i) {
    w.Step(0.02f);
    EXPECT_TRUE(w.contactEvents().empty());
  }
}

// By step 50 the ball, which needs only about 0.23 s to fall 0.25 m, is at rest on the plane.
// Adding a rule for two unrelated keys must not make the world forget which shapes already touch,
// or the same contact would be reported as new and the count would reach 2.
TEST(Contact, RestingContactStaysOneEpisodeWhenOtherRulesChange) {
  World w;
  int groundKey, ballKey, a, b;
  BodyDesc g;
  g.isStatic = true;
  ShapeDesc plane;
  plane.type = ShapeType::Plane;
  plane.key = &groundKey;
  g.shapes.push_back(plane);
  w.CreateBody(g);
  BodyDesc d;
  d.position = {0, 0.5f, 0};
  ShapeDesc s;
  s.type = ShapeType::Sphere;
  s.radius = 0.25f;
  s.key = &ballKey;
  d.shapes.push_back(s);
  w.CreateBody(d);
  int begins = 0;
  for (int i = 0; i < 100; ++i) {
    if (i == 50) w.IgnoreCollision(&a, &b);  // a rule about other shapes
    w.Step(0.02f);
    for (const ContactEvent& e : w.contactEvents()) begins += e.shapeA == &ballKey || e.shapeB == &ballKey;
  }
  EXPECT_EQ(begins, 1);
}

}  // namespace
}  // namespace rb::physics
