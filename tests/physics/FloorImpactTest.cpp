// Fast bodies against the floor: however they land, they stop at its surface,
// and the points that stop them do not hold back a body moving along it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"
#include "tests/physics/ShapeTestSupport.h"

namespace rb::physics {
namespace {

constexpr float kStep = 0.02f;

Body* AddPart(World& w, const std::vector<ShapeDesc>& shapes, float mass, const Vector3& at, const Quaternion& q) {
  BodyDesc d;
  d.position = at;
  d.rotation = q;
  d.mass = mass;
  d.collisionDetectionMode = CollisionDetectionMode::Continuous;
  d.shapes = shapes;
  return w.CreateBody(d);
}

struct Part {
  const char* name;
  std::vector<ShapeDesc> shapes;
  float mass;
};

// Fighter-sized parts, tilted, thrown down at the speeds of hard blows and
// tumbling: the deepest any of their shapes gets below the floor's top.
TEST(FloorImpact, FastPartsStopAtTheSurface) {
  const Part parts[] = {
      {"foot box", {Box({0.05f, 0.04f, 0.12f}, {0, 0, 0.05f})}, 1.0f},
      {"trunk box", {Box({0.16f, 0.24f, 0.1f})}, 25.0f},
      {"shin capsule", {Capsule(0.05f, 0.41f)}, 3.3f},
      {"forearm with hand", {Capsule(0.04f, 0.26f, {0, 0.175f, 0}), Sphere(0.045f)}, 1.2f},
  };
  for (const Part& part : parts)
    for (float speed : {5.0f, 12.0f, 20.0f})
      for (float spin : {0.0f, 20.0f}) {
        World w;
        AddFloor(w);
        Body* b = AddPart(w, part.shapes, part.mass, {0, 0.6f, 0},
                          glm::angleAxis(0.5f, glm::normalize(Vector3(1, 0, 0.3f))));
        b->SetVelocity({1, -speed, 0.5f});
        b->SetAngularVelocity({spin, 0, spin * 0.5f});
        float deepest = 0;
        for (int i = 0; i < 50; ++i) {
          w.Step(kStep);
          for (const ShapeDesc& s : part.shapes) deepest = std::max(deepest, -Lowest(*b, s));
        }
        EXPECT_LE(deepest, 0.02f) << part.name << " at " << speed << " m/s, spin " << spin;
        EXPECT_GT(b->position().y, 0.0f) << part.name << " stays above the floor";
      }
}

// Points made ahead of a touch only hold back motion toward the floor: a box
// sliding fast just above a frictionless floor keeps its speed, and one
// thrown down at a slant keeps going along the floor after it lands.
TEST(FloorImpact, PointsAheadOfATouchDoNotStopMotionAlongTheFloor) {
  World w;
  AddFloor(w, 0.0f);
  ShapeDesc slick = Box({0.05f, 0.04f, 0.12f});
  slick.material = Material{0, 0};
  Body* b = AddPart(w, {slick}, 1.0f, {0, 0.045f, 0}, IdentityQuat());
  b->SetVelocity({0, 0, 15});
  Body* thrown = AddPart(w, {slick}, 1.0f, {2, 0.5f, 0}, IdentityQuat());
  thrown->SetVelocity({0, -15, 10});
  for (int i = 0; i < 10; ++i) w.Step(kStep);
  EXPECT_NEAR(b->velocity().z, 15.0f, 0.2f);
  EXPECT_NEAR(b->position().z, 15.0f * 10 * kStep, 0.05f);
  EXPECT_NEAR(thrown->velocity().z, 10.0f, 0.5f);
  EXPECT_GE(Lowest(*thrown, Box({0.05f, 0.04f, 0.12f})), -0.02f);
}

}  // namespace
}  // namespace rb::physics
