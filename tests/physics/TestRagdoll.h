#pragma once
// A 12-body humanoid of about 70 kg for physics tests and the benchmark: pelvis
// held upright by an angular drive to the world (600 / 100, linear motion free,
// position X frozen), trunk drive 5000, every limb joint 500 (damper 20). Header-only so the
// benchmark can use it too.
#include <array>
#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"

namespace rb::physics::testing {

enum RagdollPart {
  kTrunk, kPelvis, kUpperRightArm, kUpperLeftArm, kUpperRightLeg, kLowerRightLeg, kRightFoot,
  kUpperLeftLeg, kLowerLeftLeg, kLeftFoot, kLowerRightArm, kLowerLeftArm, kRagdollParts
};

struct TestRagdoll {
  std::array<Body*, kRagdollParts> parts{};
  std::array<Joint*, kRagdollParts> joints{};
  float totalMass = 0;

  Body* trunk() const { return parts[kTrunk]; }
  Body* pelvis() const { return parts[kPelvis]; }
  Vector3 centerOfMass() const {
    Vector3 sum(0, 0, 0);
    for (Body* b : parts) sum += b->worldCenterOfMass() * b->mass();
    return sum / totalMass;
  }
  // Angle in degrees between the trunk's up direction and world up.
  float trunkTilt() const {
    const Vector3 up = trunk()->rotation() * Vector3(0, 1, 0);
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, up.y))) * 57.2957795f;
  }
};

inline Body* AddBox(World& world, const Vector3& position, float mass, const Vector3& half = {0.1f, 0.1f, 0.1f},
                    const Quaternion& rotation = Quaternion(1, 0, 0, 0), bool useGravity = true) {
  BodyDesc d;
  d.position = position;
  d.rotation = rotation;
  d.mass = mass;
  d.useGravity = useGravity;
  ShapeDesc s;
  s.halfExtents = half;
  d.shapes.push_back(s);
  return world.CreateBody(d);
}

// A box with a shoulder-like twist range of -60..170 degrees (every other axis
// locked) to the world, carried to 200 degrees, 30 past the top, with no gravity.
inline Body* CarryPastATwistLimit(World& world) {
  world.SetGravity({0, 0, 0});
  Body* b = AddBox(world, {0, 1, 0}, 1, {0.1f, 0.3f, 0.1f});
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  s.angularXMotion = JointMotion::Limited;
  s.angularYMotion = s.angularZMotion = JointMotion::Locked;
  s.lowAngularXLimit = -60;
  s.highAngularXLimit = 170;
  world.CreateJoint(b, {}, s);
  world.Step(0.02f);
  b->SetRotation(glm::angleAxis(glm::radians(200.0f), Vector3(1, 0, 0)));
  return b;
}

inline Body* AddGround(World& world, float friction = 0.6f) {
  BodyDesc d;
  d.isStatic = true;
  ShapeDesc plane;
  plane.type = ShapeType::Plane;
  plane.material = Material{friction, 0};
  d.shapes.push_back(plane);
  return world.CreateBody(d);
}

// Builds the ragdoll standing on y = 0 at `origin`, turned `yawDegrees` about Y
// (0 faces +Z). Each body's object frame sits at its joint, like a rig.
inline TestRagdoll BuildTestRagdoll(World& world, const Vector3& origin = Vector3(0, 0, 0), float yawDegrees = 0) {
  struct PartSpec {
    RagdollPart part;
    RagdollPart parent;  // kRagdollParts: the world
    Vector3 pivot;       // object origin, world, before the yaw
    ShapeType type;
    Vector3 half;        // box half extents; capsule: (radius, total height, 0)
    Vector3 shapeOffset;
    float mass;
    float spring, damper;
    float lowX, highX, swing;
  };
  const float limbSpring = 500;
  const float limbDamper = 20;  // some damping lets the legs absorb a shove without stepping
  const PartSpec specs[kRagdollParts] = {
      {kPelvis, kRagdollParts, {0, 1.0f, 0}, ShapeType::Box, {0.16f, 0.1f, 0.1f}, {0, 0, 0}, 14, 600, 100, 0, 0, 0},
      {kTrunk, kPelvis, {0, 1.1f, 0}, ShapeType::Box, {0.18f, 0.28f, 0.11f}, {0, 0.28f, 0}, 26, 5000, 0, -30, 30, 20},
      {kUpperRightArm, kTrunk, {0.24f, 1.58f, 0}, ShapeType::Capsule, {0.05f, 0.32f, 0}, {0, -0.16f, 0}, 2.5f, limbSpring, limbDamper, -120, 120, 80},
      {kUpperLeftArm, kTrunk, {-0.24f, 1.58f, 0}, ShapeType::Capsule, {0.05f, 0.32f, 0}, {0, -0.16f, 0}, 2.5f, limbSpring, limbDamper, -120, 120, 80},
      {kUpperRightLeg, kPelvis, {0.1f, 0.92f, 0}, ShapeType::Capsule, {0.07f, 0.44f, 0}, {0, -0.22f, 0}, 7, limbSpring, limbDamper, -90, 90, 30},
      {kLowerRightLeg, kUpperRightLeg, {0.1f, 0.48f, 0}, ShapeType::Capsule, {0.055f, 0.40f, 0}, {0, -0.2f, 0}, 3.5f, limbSpring, limbDamper, -120, 5, 5},
      {kRightFoot, kLowerRightLeg, {0.1f, 0.08f, 0}, ShapeType::Box, {0.05f, 0.035f, 0.13f}, {0, -0.045f, 0.06f}, 1, limbSpring, limbDamper, -40, 40, 10},
      {kUpperLeftLeg, kPelvis, {-0.1f, 0.92f, 0}, ShapeType::Capsule, {0.07f, 0.44f, 0}, {0, -0.22f, 0}, 7, limbSpring, limbDamper, -90, 90, 30},
      {kLowerLeftLeg, kUpperLeftLeg, {-0.1f, 0.48f, 0}, ShapeType::Capsule, {0.055f, 0.40f, 0}, {0, -0.2f, 0}, 3.5f, limbSpring, limbDamper, -120, 5, 5},
      {kLeftFoot, kLowerLeftLeg, {-0.1f, 0.08f, 0}, ShapeType::Box, {0.05f, 0.035f, 0.13f}, {0, -0.045f, 0.06f}, 1, limbSpring, limbDamper, -40, 40, 10},
      {kLowerRightArm, kUpperRightArm, {0.24f, 1.26f, 0}, ShapeType::Capsule, {0.045f, 0.30f, 0}, {0, -0.15f, 0}, 1.5f, limbSpring, limbDamper, -5, 150, 10},
      {kLowerLeftArm, kUpperLeftArm, {-0.24f, 1.26f, 0}, ShapeType::Capsule, {0.045f, 0.30f, 0}, {0, -0.15f, 0}, 1.5f, limbSpring, limbDamper, -5, 150, 10},
  };
  const float yaw = yawDegrees * 3.14159265f / 180.0f;
  const Quaternion turn(std::cos(yaw / 2), 0, std::sin(yaw / 2), 0);
  TestRagdoll r;
  for (const PartSpec& s : specs) {
    BodyDesc d;
    d.position = origin + turn * s.pivot;
    d.rotation = turn;
    d.mass = s.mass;
    d.collisionDetectionMode = CollisionDetectionMode::Continuous;
    ShapeDesc shape;
    shape.type = s.type;
    if (s.type == ShapeType::Box) {
      shape.halfExtents = s.half;
    } else {
      shape.radius = s.half.x;
      shape.height = s.half.y;
    }
    shape.position = s.shapeOffset;
    d.shapes.push_back(shape);
    if (s.part == kPelvis) d.constraints = Freeze::PositionX;
    Body* body = world.CreateBody(d);
    // Shape keys name the shapes for contact reports and ignore rules.
    std::vector<ShapeDesc> keyed = body->shapes();
    keyed[0].key = body;
    body->SetShapes(keyed);
    r.parts[s.part] = body;
    r.totalMass += s.mass;

    JointFrameDesc f;
    f.connectedBody = s.parent == kRagdollParts ? nullptr : r.parts[s.parent];
    JointSettings js;
    if (s.parent != kRagdollParts) {
      js.xMotion = js.yMotion = js.zMotion = JointMotion::Locked;
      js.angularXMotion = js.angularYMotion = js.angularZMotion = JointMotion::Limited;
      js.lowAngularXLimit = s.lowX;
      js.highAngularXLimit = s.highX;
      js.angularYLimit = js.angularZLimit = s.swing;
    }
    js.angularXDrive = js.angularYZDrive = JointDrive{s.spring, s.damper, std::numeric_limits<float>::infinity()};
    r.joints[s.part] = world.CreateJoint(body, f, js);
  }
  return r;
}

}  // namespace rb::physics::testing
