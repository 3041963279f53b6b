// Bodies lying still on the floor stay still and on its surface, however long
// the floor box is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"
#include "tests/physics/ShapeTestSupport.h"

namespace rb::physics {
namespace {

constexpr float kFrame = 1.0f / 50.0f;

// Fighter limbs laid flat on the floor (their capsules along Z), as a knocked-out
// fighter's lie, on a short floor box and on one as long as the levels' (a
// kilometre, where Bullet's general convex test lost the capsule's points until
// it had sunk 6 cm and then threw it out). Ten seconds later they have not sunk,
// and they never moved faster than a settling body.
TEST(Resting, LimbsLyingOnTheFloorStayOnItsSurfaceAndStill) {
  struct Limb {
    const char* name;
    std::vector<ShapeDesc> shapes;
    float mass;
  };
  const Limb limbs[] = {
      {"hand sphere", {Sphere(0.045f)}, 0.4f},
      {"forearm capsule", {Capsule(0.04f, 0.26f, {0, 0.175f, 0})}, 1.2f},
      {"forearm with hand", {Capsule(0.04f, 0.26f, {0, 0.175f, 0}), Sphere(0.045f)}, 1.2f},
      {"thigh capsule", {Capsule(0.07f, 0.42f)}, 7.0f},
  };
  for (float floorLength : {4.0f, 1000.0f})
    for (const Limb& limb : limbs) {
      SCOPED_TRACE(std::string(limb.name) + " on a floor " + std::to_string(floorLength) + " m long");
      World w;
      BodyDesc g;
      g.isStatic = true;
      g.position = {0, -0.5f, 0};
      ShapeDesc floor;
      floor.halfExtents = {20, 0.5f, floorLength / 2};
      g.shapes.push_back(floor);
      w.CreateBody(g);
      BodyDesc d;
      d.mass = limb.mass;
      d.rotation = glm::angleAxis(glm::radians(90.0f), Vector3(1, 0, 0));
      d.shapes = limb.shapes;
      Body* b = w.CreateBody(d);
      float lowest = 1;
      for (const ShapeDesc& s : limb.shapes) lowest = std::min(lowest, Lowest(*b, s));
      b->SetPosition(b->position() + Vector3(0, 0.002f - lowest, 0));  // 2 mm above the surface
      float deepest = 0, fastest = 0;
      for (int i = 0; i < 500; ++i) {
        w.Step(kFrame);
        fastest = std::max(fastest, glm::length(b->velocity()));
        for (const ShapeDesc& s : limb.shapes) deepest = std::max(deepest, -Lowest(*b, s));
      }
      EXPECT_LT(deepest, 0.005f);
      EXPECT_LT(fastest, 0.3f);
      EXPECT_LT(glm::length(b->velocity()), 0.01f);
    }
}

// A box dropped on the floor, and one dropped onto it from above.
struct SleepScene {
  World w;
  Body* box = nullptr;
  SleepScene(float threshold) {
    BodyDesc g;
    g.isStatic = true;
    g.position = {0, -0.5f, 0};
    ShapeDesc floor;
    floor.halfExtents = {20, 0.5f, 20};
    g.shapes.push_back(floor);
    w.CreateBody(g);
    box = Drop({0, 0.3f, 0}, threshold);
  }
  Body* Drop(const Vector3& at, float threshold) {
    BodyDesc d;
    d.mass = 2;
    d.position = at;
    d.sleepThreshold = threshold;
    ShapeDesc s;
    s.halfExtents = {0.15f, 0.1f, 0.2f};
    d.shapes.push_back(s);
    return w.CreateBody(d);
  }
  // Steps until the box sleeps; the seconds it took, or -1.
  double UntilAsleep(double seconds) {
    for (int i = 0; i < int(seconds / kFrame); ++i) {
      w.Step(kFrame);
      if (box->sleeping()) return (i + 1) * kFrame;
    }
    return -1;
  }
};

// A body given a sleep threshold sleeps soon after it has settled and then
// keeps exactly still; one without never sleeps (every moving body, by default).
TEST(Sleeping, ABodyWithAThresholdSleepsOnceItHasSettled) {
  SleepScene with(0.2f);
  const double after = with.UntilAsleep(3.0);
  ASSERT_GT(after, Body::kSleepAfterSeconds);
  EXPECT_LT(after, 2.0);
  const Vector3 at = with.box->position();
  for (int i = 0; i < 100; ++i) with.w.Step(kFrame);
  EXPECT_TRUE(with.box->sleeping());
  EXPECT_EQ(with.box->position(), at);

  SleepScene without(0.0f);
  EXPECT_LT(without.UntilAsleep(5.0), 0);
}

// A sleeping body wakes when the game moves or pushes it, when its threshold
// goes back to 0, and when an awake body lands on it.
TEST(Sleeping, WhatWakesASleepingBody) {
  struct Waker {
    const char* name;
    std::function<void(SleepScene&)> wake;
    bool moves;  // it pushes the box, which must then move
  };
  const Waker wakers[] = {
      {"a velocity", [](SleepScene& s) { s.box->SetVelocity({0, 0, 1}); }, true},
      {"an impulse", [](SleepScene& s) { s.box->AddForce({0, 0, 2}, ForceMode::Impulse); }, true},
      {"a force", [](SleepScene& s) { s.box->AddForce({0, 0, 40}); }, true},
      {"a teleport", [](SleepScene& s) { s.box->SetPosition(s.box->position() + Vector3(0, 0.2f, 0)); }, true},
      {"threshold 0", [](SleepScene& s) { s.box->SetSleepThreshold(0); }, false},
      {"a body landing on it", [](SleepScene& s) { s.Drop(s.box->position() + Vector3(0, 0.5f, 0), 0); }, false},
  };
  for (const Waker& w : wakers) {
    SCOPED_TRACE(w.name);
    SleepScene s(0.2f);
    ASSERT_GT(s.UntilAsleep(3.0), 0);
    // Writing back the pose it has is no move.
    s.box->SetPose(s.box->position(), s.box->rotation());
    s.w.Step(kFrame);
    ASSERT_TRUE(s.box->sleeping());
    const Vector3 at = s.box->position();
    w.wake(s);
    float moved = 0;
    for (int i = 0; i < 25; ++i) {
      s.w.Step(kFrame);
      moved = std::max(moved, glm::length(s.box->position() - at));
    }
    EXPECT_FALSE(s.box->sleeping());
    if (w.moves) {
      EXPECT_GT(moved, 0.002f);
    }
  }
}

// Drag near rest slows only what already moves slowly: a slow glide or turn
// stops within a fraction of a second, a fast one keeps its speed, and a body
// let go in the air still falls (gravity pulls harder than the drag at its
// speed bound, 20 per second below 0.3 m/s): it passes the bound under 20 ms
// later than in free fall and has fallen within 8 cm as far after 0.5 s.
TEST(RestDrag, SlowsOnlyWhatMovesSlowly) {
  struct Case {
    const char* name;
    Vector3 velocity, spin;
    float restDrag;
    float speedAfter, spinAfter;  // after 0.5 s, at most (-1: the speed it started with)
  };
  const Case cases[] = {
      {"slow glide", {0.2f, 0, 0}, {0, 0, 0}, 20, 0.01f, 0},
      {"slow glide, no rest drag", {0.2f, 0, 0}, {0, 0, 0}, 0, -1, 0},
      {"fast glide", {2, 0, 0}, {0, 0, 0}, 20, -1, 0},
      {"slow turn", {0, 0, 0}, {0, 1, 0}, 20, 0, 0.05f},
      {"fast turn", {0, 0, 0}, {0, 5, 0}, 20, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.SetGravity({0, 0, 0});
    BodyDesc d;
    d.mass = 1.2f;
    d.angularDrag = 0;
    d.restDrag = c.restDrag;
    d.restSpeed = 0.3f;
    d.shapes = {Sphere(0.1f)};
    Body* b = w.CreateBody(d);
    b->SetVelocity(c.velocity);
    b->SetAngularVelocity(c.spin);
    for (int i = 0; i < 25; ++i) w.Step(kFrame);
    const float speed = glm::length(b->velocity()), spin = glm::length(b->angularVelocity());
    if (c.speedAfter < 0) {
      EXPECT_NEAR(speed, glm::length(c.velocity), 1e-4f);
    } else {
      EXPECT_LE(speed, c.speedAfter);
    }
    if (c.spinAfter < 0) {
      EXPECT_NEAR(spin, glm::length(c.spin), 1e-4f);
    } else {
      EXPECT_LE(spin, c.spinAfter);
    }
  }
  float fell[2];
  for (int with = 0; with < 2; ++with) {
    World w;
    BodyDesc d;
    d.position = {0, 5, 0};
    d.restDrag = with ? 20.0f : 0.0f;
    d.restSpeed = 0.3f;
    d.shapes = {Sphere(0.1f)};
    Body* b = w.CreateBody(d);
    for (int i = 0; i < 25; ++i) w.Step(kFrame);
    fell[with] = 5 - b->position().y;
  }
  EXPECT_GT(fell[0], 1.0f);
  EXPECT_NEAR(fell[1], fell[0], 0.08f);
}

}  // namespace
}  // namespace rb::physics
