// Destroying physics objects while others refer to them: a joint's connected
// body, and an object destroyed at once from inside a collision handler while
// the same step's reports still name its collider (the sanitizer build catches
// any stale read).
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"

namespace {

GameObject* Box(Engine& engine, const char* name, const Vector3& pos) {
  GameObject* o = engine.scene().CreateObject(name);
  o->transform().SetPosition(pos);
  o->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  o->AddComponent<Rigidbody>();
  return o;
}

TEST(DestroyInPhysics, AJointWhoseConnectedBodyIsDestroyedHangsOnTheWorldAndNamesNone) {
  for (const bool replaceAtOnce : {false, true}) {
    Engine engine;
    GameObject* anchor = Box(engine, "Anchor", {0, 3, 0});
    anchor->GetComponent<Rigidbody>()->isKinematic = true;
    GameObject* hanging = Box(engine, "Hanging", {0, 2.4f, 0});
    auto* joint = hanging->AddComponent<FixedJoint>();
    joint->connectedBody = anchor->GetComponent<Rigidbody>();
    engine.RunGameSeconds(0.5);
    EXPECT_NEAR(hanging->transform().position().y, 2.4f, 0.05f) << "held by the anchor";

    Destroy(anchor);
    engine.RunFrame(1.0f / 60.0f);
    // A new body may take the old one's memory and slot: the joint still names none.
    if (replaceAtOnce) Box(engine, "Newcomer", {5, 0, 0})->GetComponent<Rigidbody>()->isKinematic = true;
    EXPECT_EQ(static_cast<Rigidbody*>(joint->connectedBody), nullptr);
    // Held by the world where it was: it neither falls nor drifts.
    engine.RunGameSeconds(1.0);
    EXPECT_NEAR(hanging->transform().position().y, 2.4f, 0.05f) << (replaceAtOnce ? "replaced" : "alone");
  }
}

// Destroys the object it hits at once (not at the end of the frame).
class DestroysWhatItHits : public Component {
  RB_COMPONENT(DestroysWhatItHits)
 public:
  int hits = 0;
  void OnCollisionEnter(const Collision& c) override {
    ++hits;
    gameObject()->scene()->DestroyImmediate(c.gameObject);
  }
  static void Reflect(TypeBuilder<DestroysWhatItHits>&) {}
};

TEST(DestroyInPhysics, AnObjectDestroyedAtOnceByAContactHandlerHearsNoMoreOfThatStep) {
  Engine engine;
  GameObject* ground = engine.scene().CreateObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {20, 1, 20};
  const Handle<GameObject> groundHandle = ground;
  // Two boxes land in the same step: the second report names the destroyed ground too.
  GameObject* a = Box(engine, "A", {-1, 1, 0});
  GameObject* b = Box(engine, "B", {1, 1, 0});
  auto* destroyerA = a->AddComponent<DestroysWhatItHits>();
  auto* destroyerB = b->AddComponent<DestroysWhatItHits>();
  engine.RunGameSeconds(2.0);
  EXPECT_EQ(groundHandle.Get(), nullptr);
  EXPECT_EQ(destroyerA->hits + destroyerB->hits, 1) << "the ground is gone after the first report";
  EXPECT_LT(a->transform().position().y, -1.0f) << "nothing left to stand on";
  EXPECT_LT(b->transform().position().y, -1.0f);
}

}  // namespace
