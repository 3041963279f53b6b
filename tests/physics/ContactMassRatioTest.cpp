// Light bodies pressed onto the floor by heavy ones, and bodies that can only
// turn: the floor holds them at its surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"
#include "tests/physics/ShapeTestSupport.h"
#include "physics/TestRagdoll.h"

namespace rb::physics {
namespace {

using testing::AddBox;

constexpr float kStep = 0.02f;

// Depth of a box body's lowest corner below y = 0.
float Depth(const Body& b, const Vector3& half) {
  float low = std::numeric_limits<float>::max();
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    low = std::min(low, (b.position() + b.rotation() * corner).y);
  }
  return -low;
}

struct Landing {
  const char* name;
  float heavyMass;  // what comes down on the foot
  float speed;      // m/s, straight down
  float tilt;       // degrees the foot's toe is raised (the heel on the floor)
};

// A 1 kg foot at the bottom of a heavy leg, its heel on the floor and its toe
// raised; the leg comes down on it through the ankle, which sits ahead of the
// heel. The load turns the foot toe-down faster within one solver step than
// it was turning when the step began, and the heavy chain keeps pressing it.
TEST(ContactMassRatio, ALightFootUnderAHeavyLegStaysAtTheFloor) {
  const Landing cases[] = {
      {"fighter standing on it", 60, 0.0f, 8},   {"fighter landing on it", 60, 1.0f, 8},
      {"fighter landing hard", 60, 3.0f, 12},    {"light leg landing hard", 10, 3.0f, 12},
      {"fighter landing flat", 60, 3.0f, 0},
  };
  const Vector3 footHalf(0.05f, 0.04f, 0.08f);
  for (const Landing& c : cases) {
    World w;
    AddFloor(w, 1.0f);
    const float tilt = glm::radians(c.tilt);
    const Quaternion q = glm::angleAxis(-tilt, Vector3(1, 0, 0));  // toe (+z) up
    // The heel's bottom edge on the floor.
    Vector3 centre = -(q * Vector3(0, -footHalf.y, -footHalf.z));
    centre.y += 0.001f;
    Body* foot = AddBox(w, centre, 1.0f, footHalf, q);
    // The ankle: 3 cm ahead of the foot's centre and 4 cm above its top.
    const Vector3 ankle = centre + q * Vector3(0, footHalf.y + 0.04f, 0.03f);
    const Vector3 legHalf(0.06f, 0.35f, 0.06f);
    Body* leg = AddBox(w, ankle + Vector3(0, legHalf.y, 0), c.heavyMass, legHalf);
    leg->SetVelocity({0, -c.speed, 0});
    foot->SetVelocity({0, -c.speed, 0});
    JointFrameDesc f;
    f.connectedBody = leg;
    f.anchor = glm::inverse(q) * (ankle - centre);
    JointSettings js;
    js.xMotion = js.yMotion = js.zMotion = JointMotion::Locked;
    w.CreateJoint(foot, f, js);
    // Keeps the leg upright, as the fighter's balance does.
    JointSettings upright;
    upright.xMotion = upright.yMotion = upright.zMotion = JointMotion::Free;
    upright.angularXMotion = upright.angularYMotion = upright.angularZMotion = JointMotion::Locked;
    w.CreateJoint(leg, {}, upright);
    float deepest = 0;
    for (int i = 0; i < 50; ++i) {
      w.Step(kStep);
      deepest = std::max(deepest, Depth(*foot, footHalf));
    }
    EXPECT_LE(deepest, 0.02f) << c.name;
    EXPECT_LE(Depth(*foot, footHalf), 0.01f) << c.name << ": at rest on the floor";
  }
}

// A trunk pinned in place (its position frozen, as during a kick) lying on the
// floor and turned by a torque: the floor can only turn it back, and it must.
TEST(ContactMassRatio, ABodyPinnedInPlaceTurnsOnTheFloorWithoutDiggingIn) {
  const float torques[] = {20, 100, 400};
  const Vector3 half(0.16f, 0.1f, 0.24f);  // lying on its back
  for (float torque : torques) {
    World w;
    AddFloor(w, 1.0f);
    Body* trunk = AddBox(w, {0, half.y + 0.002f, 0}, 25.0f, half);
    trunk->SetConstraints(Freeze::Position);
    float deepest = 0;
    for (int i = 0; i < 25; ++i) {
      trunk->AddTorque({0, 0, torque});
      w.Step(kStep);
      deepest = std::max(deepest, Depth(*trunk, half));
    }
    EXPECT_LE(deepest, 0.02f) << "torque " << torque;
  }
}

struct LeftIn {
  const char* name;
  float depth;      // m the box starts in the floor
  int freeze;       // Freeze flags of the box
  bool liftedOut;   // whether the step ends with it at most 5 mm in
};

// A body that a solver step left in the floor (in the fights: a foot spun up to
// 100 rad/s as it struck, its corners moving on arcs the contact rows do not
// follow) is out of it after the next step, not eased out over many steps; a
// body that may not move stays where it is.
TEST(ContactMassRatio, ABodyLeftInTheFloorIsOutAfterOneStep) {
  const LeftIn cases[] = {
      {"3 cm in", 0.03f, Freeze::None, true},
      {"8 cm in", 0.08f, Freeze::None, true},
      {"3 cm in, turning frozen", 0.03f, Freeze::Rotation, true},
      {"3 cm in, held fast", 0.03f, Freeze::All, false},
  };
  const Vector3 half(0.05f, 0.04f, 0.08f);
  for (const LeftIn& c : cases) {
    World w;
    w.SetSubsteps(1);
    AddFloor(w, 1.0f);
    Body* box = AddBox(w, {0, half.y - c.depth, 0}, 1.7f, half);
    box->SetConstraints(c.freeze);
    w.Step(0.005f);
    const float depth = Depth(*box, half);
    if (c.liftedOut) {
      EXPECT_LE(depth, 0.0051f) << c.name;
    } else {
      EXPECT_NEAR(depth, c.depth, 0.001f) << c.name;
    }
  }
}

}  // namespace
}  // namespace rb::physics
