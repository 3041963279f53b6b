// The props showcase level: a rope bridge, three floaters and a machine that
// pools hit effects, spawns them at a spawn point and lets them give themselves back.
#include <gtest/gtest.h>

#include "FrameScriptInput.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"
#include "props/AntiGravity.h"
#include "props/Pooler.h"
#include "props/PhysicsSeam.h"

namespace {

class PropsLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetInputDriver(&input);
    engine.LoadLevel(Resources::Path("levels/props.json"));
  }
  GameObject* Find(const char* name) { return engine.scene().Find(name); }

  Engine engine;
  FrameScriptInput input;
};

TEST_F(PropsLevelTest, BridgeIsBuiltAndHangs) {
  engine.RunGameSeconds(3.0);
  GameObject* bridge = Find("Ropebridge_12_WithHandrailsWithEndposts");
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->children().size(), 16u);
  GameObject* middle = bridge->FindChild("Plank6");
  ASSERT_NE(middle, nullptr);
  EXPECT_LT(middle->transform().position().y, -0.01f);
  EXPECT_EQ(bridge->FindChild("PlankLast")->transform().position(), Vector3(11 * 1.05f, 0, 0));
}

TEST_F(PropsLevelTest, FloatersRiseClickAndPush) {
  engine.RunGameSeconds(4.0);
  GameObject* stay = Find("FloaterStay");
  GameObject* click = Find("FloaterClick");
  GameObject* space = Find("FloaterSpace");
  // Frozen in place once it reaches its ceiling.
  EXPECT_NEAR(stay->transform().position().y, 1.0f, 0.1f);
  EXPECT_EQ(stay->GetComponent<Rigidbody>()->constraints, 14);
  EXPECT_NEAR(space->transform().position().y, -1.0f, 0.3f);
  // Floating is off until the object is clicked: it rests on the ground.
  const float resting = click->transform().position().y;
  EXPECT_LT(resting, -5.0f);

  const long long clickFrame = engine.clock().frameCount + 1;
  input.script = [&](InputFrame& f, long long frame) {
    if (frame == clickFrame) f.pointerPressOn = click;
    if (frame == clickFrame + 5) f.heldKeys.push_back(KeyCode::Space);
  };
  float highestSpace = -1e9f;
  engine.onFrameEnd = [&] { highestSpace = std::max(highestSpace, space->transform().position().y); };
  engine.RunGameSeconds(4.0);
  engine.onFrameEnd = nullptr;
  EXPECT_TRUE(click->GetComponent<AntiGravity>()->AntiGravitate);
  EXPECT_NEAR(click->transform().position().y, -2.0f, 0.3f);
  // Pushed well past its ceiling, then back under it.
  EXPECT_GT(highestSpace, -0.5f);
  EXPECT_NEAR(space->transform().position().y, -1.0f, 0.4f);
  EXPECT_EQ(space->GetComponent<AntiGravity>()->MaxFloatingPosition, -1.0f);
}

TEST_F(PropsLevelTest, HitEffectsArePooledSpawnedAndGivenBack) {
  LogCapture log;
  engine.RunFrame();
  ASSERT_TRUE(PoolerPool::ObjectPool());
  ASSERT_EQ(PoolerPool::ObjectPool()->count("hits"), 1u);
  const Pooler& pool = PoolerPool::ObjectPool()->at("hits");
  EXPECT_EQ(pool.thePool.size(), 3u);

  int most = 0;
  engine.onFrameEnd = [&] {
    int active = 0;
    for (GameObject* o : PoolerPool::ObjectPool()->at("hits").thePool) active += o->activeSelf();
    most = std::max(most, active);
  };
  engine.RunGameSeconds(6.0);
  engine.onFrameEnd = nullptr;
  const Pooler& after = PoolerPool::ObjectPool()->at("hits");
  // A spark lives 1.2 s and one is spawned every 0.5 s: three in use at most,
  // each given back by its own machine, so the pool never needs to grow.
  EXPECT_EQ(after.thePool.size(), 3u);
  EXPECT_EQ(most, 3);
  EXPECT_EQ(log.Count("Pooler: Can't Spawn, max. instances reached?"), 0);
  GameObject* last = StateMachineComponent::Find(Find("HitEffects"))->GetObject("lastHit");
  ASSERT_NE(last, nullptr);
  const Vector3 p = last->transform().position();
  EXPECT_NEAR(p.x, 6, 1e-4f);
  EXPECT_NEAR(p.y, 1, 1e-4f);
  EXPECT_LT(AngleBetween(last->transform().rotation(), Euler(0, 90, 0)), 0.01f);
}

}  // namespace
