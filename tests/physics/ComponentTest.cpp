// Physics components on scene objects: bodies from colliders, write-back to
// transforms, collision callbacks, compound parts, joints from scene data.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Module.h"
#include "engine/physics/Module.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"

// Runs small scenes through a real Engine and checks what the physics components do to their
// objects. Most tests build boxes and ground with the fixture's helpers, change a component or a
// transform, run some frames, and then read the result back from transforms, rigid bodies or a
// CollisionLog. The last ones load level JSON instead, so the same components are also set up from
// data. Expected heights follow from the helpers' sizes. The type registration has external
// linkage, unlike the fixture and tests, which stay in anonymous namespaces.
void RegisterTestTypes() {
  RegisterEngineTypes();
  RegisterPhysicsTypes();
}

namespace {

// Keeps a copy of every enter event, so a test can look at the contact after the run and can also
// tell one landing from repeated events by the count.
class CollisionLog : public Component {
  RB_COMPONENT(CollisionLog)
 public:
  std::vector<Collision> hits;
  void OnCollisionEnter(const Collision& c) override { hits.push_back(c); }
  static void Reflect(TypeBuilder<CollisionLog>&) {}
};

class PhysicsComponents : public ::testing::Test {
 protected:
  // The slab is 1 m thick and centred at y = -0.5, so its top lies at y = 0 and a resting body's
  // height is simply its half height. It gets no Rigidbody, which makes it static.
  GameObject* Ground() {
    GameObject* g = engine.scene().CreateObject("Ground");
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->size = {20, 1, 20};
    return g;
  }
  // With 0.5 m sides a box lying flat on the ground has its centre at y = 0.25, the figure the
  // tests below compare with.
  GameObject* Box(const char* name, const Vector3& pos, float mass = 1) {
    GameObject* o = engine.scene().CreateObject(name);
    o->transform().SetPosition(pos);
    o->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    o->AddComponent<Rigidbody>()->mass = mass;
    return o;
  }
  // GoogleTest builds a new fixture for each test, so no body or setting passes from one test to
  // the next.
  Engine engine;
};

TEST_F(PhysicsComponents, BodyFallsOntoStaticColliderAndBothHearOfIt) {
  GameObject* ground = Ground();
  GameObject* box = Box("Box", {0, 2, 0});
  auto* boxLog = box->AddComponent<CollisionLog>();
  auto* groundLog = ground->AddComponent<CollisionLog>();
  engine.RunGameSeconds(2.0);
  EXPECT_NEAR(box->transform().position().y, 0.25f, 0.01f);
  // Touching down is one enter event; the box lying there for the rest of the 2 s must not add
  // more.
  ASSERT_EQ(boxLog->hits.size(), 1u);
  const Collision& c = boxLog->hits[0];
  EXPECT_EQ(c.gameObject, ground);
  EXPECT_EQ(c.collider, ground->GetComponent<BoxCollider>());
  EXPECT_EQ(c.rigidbody, nullptr);
  // A face landing flat is reported as a single contact, not one for each corner.
  ASSERT_EQ(c.contactCount(), 1);
  EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.02f);
  EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f);  // from the ground towards the box
  // The fall is 1.75 m, from 2 to 0.25, so under ordinary gravity the box lands at about 5.9 m/s.
  EXPECT_GT(c.relativeVelocity.y, 4.0f);             // the ground came at the box from below
  ASSERT_EQ(groundLog->hits.size(), 1u);
  EXPECT_EQ(groundLog->hits[0].rigidbody, box->GetComponent<Rigidbody>());
  EXPECT_NEAR(groundLog->hits[0].contacts[0].normal.y, -1.0f, 1e-3f);
}

TEST_F(PhysicsComponents, ChildCollidersAreCompoundPartsOfTheParentBody) {
  Ground();
  GameObject* body = engine.scene().CreateObject("Body");
  body->transform().SetPosition({0, 3, 0});
  body->AddComponent<Rigidbody>();
  // Foot has a collider but no Rigidbody of its own, so its sphere becomes part of Body's
  // compound.
  GameObject* foot = engine.scene().CreateObject("Foot", body);
  foot->transform().SetLocalPosition({0, -1, 0});
  foot->AddComponent<SphereCollider>()->radius = 0.2f;
  auto* footLog = foot->AddComponent<CollisionLog>();
  auto* bodyLog = body->AddComponent<CollisionLog>();
  engine.RunGameSeconds(2.5);
  EXPECT_NEAR(foot->transform().position().y, 0.2f, 0.02f);
  EXPECT_EQ(footLog->hits.size(), 1u);
  EXPECT_EQ(bodyLog->hits.size(), 1u);  // the body's object hears of its parts too
}

TEST_F(PhysicsComponents, ImpulseAndTeleportThroughTheComponent) {
  GameObject* box = Box("Box", {0, 1, 0}, 2);
  auto* rb = box->GetComponent<Rigidbody>();
  rb->useGravity = false;
  // An impulse is divided by the mass: 4 / 2 kg gives the 2 m/s checked below. Gravity is off so
  // that nothing else adds to the motion.
  rb->AddForce({0, 0, 4}, ForceMode::Impulse);
  engine.RunFrame(0.02f);
  EXPECT_NEAR(rb->velocity().z, 2.0f, 1e-4f);
  // Moving the transform teleports the body; its velocity carries on from there.
  box->transform().SetPosition({5, 1, 0});
  engine.RunFrame(0.02f);
  EXPECT_NEAR(box->transform().position().x, 5.0f, 1e-4f);
  // The teleport put z back to 0. Had it been ignored, the two steps would add up to 0.08.
  EXPECT_NEAR(box->transform().position().z, 0.04f, 1e-4f);  // one step at 2 m/s from z = 0
  rb->constraints = physics::Freeze::Position;
  engine.RunFrames(5, 0.02f);
  // Unfrozen, five more steps at 2 m/s would have taken it 0.2 m farther.
  EXPECT_NEAR(box->transform().position().z, 0.04f, 1e-6f);
}

TEST_F(PhysicsComponents, ChildBodiesAreWrittenBackAfterTheirParents) {
  // The child's body is created first; once both move, its object goes under the other.
  GameObject* child = Box("Child", {0, 5, 2});
  GameObject* parent = Box("Parent", {0, 5, 0});
  engine.RunFrame(0.02f);
  child->transform().SetParent(&parent->transform());
  parent->GetComponent<Rigidbody>()->AddForce({1, 0, 0}, ForceMode::VelocityChange);
  engine.RunGameSeconds(0.5);
  auto* rb = child->GetComponent<Rigidbody>();
  // If the child were written first, moving the parent afterwards would carry the child's object
  // off its body by the parent's last step, 0.02 m at 1 m/s, far over this tolerance.
  EXPECT_LT(glm::length(child->transform().position() - rb->position()), 1e-4f);
  EXPECT_NEAR(child->transform().position().y, parent->transform().position().y, 1e-3f);  // both fell alike
  EXPECT_NEAR(child->transform().position().x, 0.0f, 1e-4f);  // the parent's push did not carry it
}

TEST_F(PhysicsComponents, FixedJointWithBreakForceZeroDisappears) {
  GameObject* a = Box("A", {0, 2, 0});
  GameObject* b = Box("B", {0, 1.4f, 0});
  // The kinematic A stays up, so the joint has to carry B's weight, and with a break force of 0
  // any load breaks it.
  a->GetComponent<Rigidbody>()->isKinematic = true;
  auto* j = b->AddComponent<FixedJoint>();
  j->connectedBody = a->GetComponent<Rigidbody>();
  j->breakForce = 0;
  engine.RunFrame(0.02f);
  EXPECT_EQ(b->GetComponent<FixedJoint>(), nullptr);
  engine.RunGameSeconds(0.5);
  // Still held, B would be at 1.4; half a second of free fall takes it about 1.2 m down.
  EXPECT_LT(b->transform().position().y, 0.5f);
}

TEST_F(PhysicsComponents, DeactivatedBodyLeavesTheWorld) {
  Ground();
  GameObject* box = Box("Box", {0, 1, 0});
  engine.RunGameSeconds(1.0);
  const float y = box->transform().position().y;
  box->SetActive(false);
  engine.RunGameSeconds(0.5);
  EXPECT_FLOAT_EQ(box->transform().position().y, y);
  GameObject* other = Box("Other", {0, 2, 0});
  engine.RunGameSeconds(1.5);
  // Resting on the deactivated box it would have stopped at 0.75.
  EXPECT_NEAR(other->transform().position().y, 0.25f, 0.01f);  // fell through where the box was
}

TEST_F(PhysicsComponents, IgnoreCollisionBetweenTwoColliders) {
  Ground();
  GameObject* low = Box("Low", {0, 0.25f, 0});
  GameObject* high = Box("High", {0, 1.5f, 0});
  Physics::IgnoreCollision(low->GetComponent<BoxCollider>(), high->GetComponent<BoxCollider>());
  engine.RunGameSeconds(2.0);
  // Stacked on Low it would rest at 0.75 instead.
  EXPECT_NEAR(high->transform().position().y, 0.25f, 0.02f);  // sank through Low onto the ground
}

TEST_F(PhysicsComponents, JointFieldsLoadFromSceneDataAndDriveTheBody) {
  // No connected body is given, so the arm is held to the world. Only the turn about X is left
  // open, within 90 degrees either way. The target's 0.2588 and 0.9659 are the sine and cosine of
  // 15 degrees, half of the 30 degree turn.
  const Json doc = Json::parse(R"({"objects": [
    {"name": "Arm", "transform": {"position": [0, 1, 0]}, "components": [
      {"type": "CapsuleCollider", "radius": 0.05, "height": 0.4, "center": [0, -0.2, 0], "material": null},
      {"type": "Rigidbody", "mass": 2, "useGravity": true, "collisionDetectionMode": 1, "constraints": 0},
      {"type": "ConfigurableJoint", "anchor": [0, 0, 0], "axis": [1, 0, 0], "secondaryAxis": [0, 1, 0],
       "xMotion": 0, "yMotion": 0, "zMotion": 0, "angularXMotion": 1, "angularYMotion": 0, "angularZMotion": 0,
       "lowAngularXLimit": {"limit": -90}, "highAngularXLimit": {"limit": 90},
       "angularXDrive": {"positionSpring": 2000, "positionDamper": 50, "maximumForce": 1e30},
       "angularYZDrive": {"positionSpring": 2000, "positionDamper": 50, "maximumForce": 1e30},
       "targetRotation": [0.25881905, 0, 0, 0.96592583]}
    ]}
  ]})");
  engine.LoadLevelData(doc, "arm.json");
  GameObject* arm = engine.scene().Find("Arm");
  ASSERT_NE(arm, nullptr);
  auto* joint = arm->GetComponent<ConfigurableJoint>();
  ASSERT_NE(joint, nullptr);
  EXPECT_FLOAT_EQ(joint->angularXDrive.positionSpring, 2000);
  // A null material in the data leaves the optional empty.
  EXPECT_FALSE(arm->GetComponent<CapsuleCollider>()->material.has_value());
  engine.RunGameSeconds(2.0);
  // Target 30 degrees about X: the arm turns by -30 degrees about its axis.
  const Quaternion q = arm->transform().rotation();
  // This reads the angle from x and w alone, which holds because the other two axes are locked: x
  // = -0.2588 and w = 0.9659 give -30.
  const float angle = 2 * std::atan2(q.x, q.w) * math::kRad2Deg;
  EXPECT_NEAR(angle, -30.0f, 1.5f);
  // The anchor is the arm's own origin, so the locked linear axes must keep that point where it
  // began while the arm turns.
  EXPECT_NEAR(glm::length(arm->transform().position() - Vector3(0, 1, 0)), 0.0f, 2e-3f);
}

}  // namespace

namespace {

// A level picks its contact friction with a PhysicsSettings object; a level
// without one keeps the default rows.
TEST(PhysicsSettingsComponent, ALevelPicksItsContactFriction) {
  struct Case {
    const char* level;
    physics::ContactFriction expected;
  };
  const Case cases[] = {
      {R"({"objects": [{"name": "Physics", "components": [{"type": "PhysicsSettings", "frictionCone": true}]}]})",
       physics::ContactFriction::Cone},
      {R"({"objects": [{"name": "Physics", "components": [{"type": "PhysicsSettings", "frictionCone": false}]}]})",
       physics::ContactFriction::Row},
      {R"({"objects": [{"name": "Ground", "components": [{"type": "BoxCollider"}]}]})", physics::ContactFriction::Row},
  };
  for (const Case& c : cases) {
    // A new engine for each case, so the expected friction can only come from that level or from
    // the default.
    Engine engine;
    engine.LoadLevelData(Json::parse(c.level), "settings.json");
    EXPECT_EQ(engine.scene().System<PhysicsSystem>().world().contactFriction(), c.expected) << c.level;
  }
  // One engine runs level after level on the same physics world: the cone of
  // one level is not carried into the next, and reloading the level keeps it.
  Engine engine;
  engine.LoadLevelData(Json::parse(cases[0].level), "cone.json");
  engine.LoadLevelData(Json::parse(cases[0].level), "cone.json");
  EXPECT_EQ(engine.scene().System<PhysicsSystem>().world().contactFriction(), physics::ContactFriction::Cone);
  // This level has no PhysicsSettings object, so loading it must itself bring the default back.
  engine.LoadLevelData(Json::parse(cases[2].level), "plain.json");
  EXPECT_EQ(engine.scene().System<PhysicsSystem>().world().contactFriction(), physics::ContactFriction::Row);
}

}  // namespace
