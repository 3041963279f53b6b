// Named pools driven the way a state machine drives them: fill, spawn until the
// pool runs dry or grows, give back, destroy; spawn placement from a spawn point.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"
#include "props/Pooler.h"

namespace {

// Each failed spawn logs this line once, whatever the cause: a dry pool, an unknown name or no
// pool at all. Tests that name a more specific cause expect that message first and this one after
// it.
constexpr const char* kMaxReached = "Pooler: Can't Spawn, max. instances reached?";

// Builds pools and spawns through real actions, so the tests see what a machine would see. The
// pools themselves live in PoolerPool's static registry, not in this fixture.
class PoolerTest : public ::testing::Test {
 protected:
  // Each test's engine starts with no pools.
  void SetUp() override { spark = engine.scene().CreateObject("Spark"); }

  // A pool action as a machine would run it: initialise once, then enter.
  PoolerPool& MakePool(const std::string& name, int initial, bool grow, int max, bool init = true) {
    // Actions are held by pointer because PoolerPool::current() refers to the entered one by
    // address, and tests keep the returned reference. A second MakePool may move the vector's
    // storage, but the actions stay where they are.
    auto& a = pools.emplace_back(std::make_unique<PoolerPool>());
    a->Reset();
    a->TemplateToPool.SetConstant(spark);
    a->NameOfThePool.SetConstant(name);
    a->InitiallyPooledObjects.SetConstant(initial);
    a->CanGrow.SetConstant(grow);
    a->MaxPooledObjects.SetConstant(max);
    // OnInit empties the registry, so it has to come before OnEnter adds this pool. To put a
    // second pool beside an existing one, pass init as false.
    if (init) a->OnInit();
    a->OnEnter();
    return *a;
  }

  // Uses a fresh action per call, so no result carries over from an earlier spawn. A failed spawn
  // still finishes the action; the null return is the only sign of it here.
  GameObject* Spawn(const std::string& name) {
    PoolerSpawn s;
    s.Reset();
    s.NameOfThePool.SetConstant(name);
    s.OnEnter();
    EXPECT_TRUE(s.finished());
    return s.storeObject.Get();
  }

  Engine engine;
  GameObject* spark = nullptr;
  // Declared after the engine, so the actions are destroyed before it.
  std::vector<std::unique_ptr<PoolerPool>> pools;
};

TEST_F(PoolerTest, FillingCreatesInactiveCopiesAtTheRoot) {
  PoolerPool& p = MakePool("sparks", 3, false, 0);
  EXPECT_TRUE(p.finished());
  ASSERT_EQ(PoolerPool::current(), &p);
  const Pooler& pool = PoolerPool::ObjectPool()->at("sparks");
  ASSERT_EQ(pool.thePool.size(), 3u);
  EXPECT_EQ(pool.theinstance, spark);
  for (GameObject* o : pool.thePool) {
    EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(o->parent(), nullptr);
    EXPECT_NE(o, spark);
  }
  EXPECT_TRUE(spark->activeSelf());  // the template itself is untouched
}

// One run of consecutive spawns with nothing given back. A max of 0 puts no limit on a pool that
// may grow; with grow false the pool stays at its initial size.
struct GrowthCase {
  const char* label;
  bool grow;
  int max;
  int spawns;
  int expectHandedOut;  // distinct objects obtained
  int expectFailures;
};

class PoolerGrowthTest : public PoolerTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(PoolerGrowthTest, SpawnsWithoutReturns) {
  const GrowthCase& c = GetParam();
  MakePool("sparks", 3, c.grow, c.max);
  // Starts after the pool is filled, so the count below covers messages from spawning alone.
  LogCapture log;
  // A set, so an object handed out twice while still active would leave the count short of
  // expectHandedOut.
  std::set<GameObject*> got;
  int failures = 0;
  for (int i = 0; i < c.spawns; ++i) {
    GameObject* o = Spawn("sparks");
    if (!o) { ++failures; continue; }
    EXPECT_TRUE(o->activeSelf());
    got.insert(o);
  }
  EXPECT_EQ(static_cast<int>(got.size()), c.expectHandedOut);
  EXPECT_EQ(failures, c.expectFailures);
  EXPECT_EQ(log.Count(kMaxReached), c.expectFailures);
  // Objects made by growth join the pool, and a refused spawn adds none, so the pool ends up
  // exactly as large as the number of distinct objects handed out.
  EXPECT_EQ(PoolerPool::ObjectPool()->at("sparks").thePool.size(), got.size());
}

// Every case starts with 3 objects. With limit 4, spawns 1 to 3 use those, spawn 4 grows the pool
// to 4, spawn 5 grows it once more to 5, and spawns 6 and 7 fail: 5 objects, 2 failures. With
// limit 3, spawn 4 grows it to 4 and spawn 5 fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, PoolerGrowthTest,
    ::testing::Values(GrowthCase{"NoGrowth", false, 0, 4, 3, 1},
                      // A limited pool may grow once past its limit: it ends with limit + 1.
                      GrowthCase{"GrowthLimit3", true, 3, 5, 4, 1},
                      GrowthCase{"GrowthLimit4", true, 4, 7, 5, 2},
                      GrowthCase{"GrowthUnlimited", true, 0, 12, 12, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Being inactive is what marks an object as free. With b alone switched off, b comes back; with a
// and c both free, a wins because it stands earlier in the pool.
TEST_F(PoolerTest, FirstFreeObjectInCreationOrderIsReused) {
  MakePool("sparks", 3, false, 0);
  GameObject* a = Spawn("sparks");
  GameObject* b = Spawn("sparks");
  GameObject* c = Spawn("sparks");
  ASSERT_TRUE(a && b && c);
  b->SetActive(false);  // given back (as PoolerDestroySelf would)
  EXPECT_EQ(Spawn("sparks"), b);
  a->SetActive(false);
  c->SetActive(false);
  EXPECT_EQ(Spawn("sparks"), a);
}

TEST_F(PoolerTest, DestroyStoredGivesTheObjectBack) {
  MakePool("sparks", 1, false, 0);
  GameObject* a = Spawn("sparks");
  ASSERT_TRUE(a);
  // The single object is in use and growth is off, so this null shows that the later success comes
  // from the give-back.
  EXPECT_EQ(Spawn("sparks"), nullptr);
  PoolerDestroyStored d;
  d.Reset();
  EXPECT_TRUE(d.targetObject.isNone());
  d.targetObject.SetConstant(a);
  d.OnEnter();
  EXPECT_TRUE(d.finished());
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(Spawn("sparks"), a);
}

// The first registration of a name wins. The second action only logs and sets samepoolexists; it
// neither adds objects nor changes the settings of the existing pool.
TEST_F(PoolerTest, DuplicateNameLeavesTheFirstPoolAlone) {
  MakePool("sparks", 2, false, 0);
  // Scene-wide count, so copies created for the refused pool would show up even if they never
  // reached the registry.
  const size_t before = engine.scene().objects().size();
  LogCapture log;
  // With init left on, OnInit would clear the registry and there would be no duplicate to detect.
  PoolerPool& second = MakePool("sparks", 5, true, 0, /*init=*/false);
  EXPECT_TRUE(log.Contains("Pooler: Same pool exists, choose unique names for pools"));
  EXPECT_TRUE(second.samepoolexists);
  EXPECT_EQ(engine.scene().objects().size(), before);
  EXPECT_EQ(PoolerPool::ObjectPool()->at("sparks").thePool.size(), 2u);
  EXPECT_FALSE(PoolerPool::ObjectPool()->at("sparks").Growth);
}

// The second MakePool runs OnInit, which drops "sparks" before "smoke" is added. Several pools can
// therefore live side by side only if no action initialises after the first one has been entered.
TEST_F(PoolerTest, InitialisingEmptiesTheRegistry) {
  MakePool("sparks", 2, false, 0);
  MakePool("smoke", 1, false, 0, /*init=*/true);
  EXPECT_EQ(PoolerPool::ObjectPool()->count("sparks"), 0u);
  EXPECT_EQ(PoolerPool::ObjectPool()->count("smoke"), 1u);
}

TEST_F(PoolerTest, MissingTemplateOrNameIsReported) {
  // Pass 0 sets only the name and pass 1 only the template. Either gap gives the same message, and
  // the action still finishes so that a machine is not held up.
  for (int missing = 0; missing < 2; ++missing) {
    LogCapture log;
    PoolerPool a;
    a.Reset();
    a.OnInit();
    if (missing == 0) a.NameOfThePool.SetConstant("x");
    else a.TemplateToPool.SetConstant(spark);
    a.OnEnter();
    EXPECT_TRUE(a.finished());
    EXPECT_TRUE(log.Contains("Pooler: Prefab to Pool or Name of the Pool is empty."));
    EXPECT_TRUE(PoolerPool::ObjectPool()->empty());
  }
}

TEST_F(PoolerTest, SpawnFailuresLogAndStoreNone) {
  {
    // Before any pool action was entered there is nobody to ask.
    LogCapture log;
    EXPECT_EQ(Spawn("sparks"), nullptr);
  }
  // Neither initialised nor entered. The lookup is called on it directly, which reaches the "Pool
  // is empty" branch that Spawn does not get to here.
  PoolerPool probe;
  {
    LogCapture log;
    EXPECT_EQ(probe.GetPooledObject("sparks"), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Pooler: Pool is empty", kMaxReached}));
  }
  MakePool("sparks", 1, false, 0);
  {
    LogCapture log;
    EXPECT_EQ(Spawn("sprks"), nullptr);
    // Compares the whole list, so the order counts too: first the specific reason, then the
    // general message.
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Pooler: No Such Pool, try using variables for pools names to avoid mistyping.",
                                        kMaxReached}));
  }
}

TEST_F(PoolerTest, DestroyPoolRemovesObjectsAndName) {
  MakePool("sparks", 3, false, 0);
  // A copy, because destroying the pool removes the registry entry that owns the original vector.
  std::vector<Handle<GameObject>> objs = PoolerPool::ObjectPool()->at("sparks").thePool;
  {
    // An unknown name is tried first, while "sparks" exists, to show that a miss logs, finishes
    // and leaves other pools in place.
    LogCapture log;
    PoolerDestroyPool d;
    d.Reset();
    d.NameOfThePool.SetConstant("nothing");
    d.OnEnter();
    EXPECT_TRUE(d.finished());
    EXPECT_TRUE(log.Contains("Pooler: No Such Pool, try using variables for pools names to avoid mistyping."));
    EXPECT_EQ(PoolerPool::ObjectPool()->size(), 1u);
  }
  PoolerDestroyPool d;
  d.Reset();
  d.NameOfThePool.SetConstant("sparks");
  d.OnEnter();
  EXPECT_EQ(PoolerPool::ObjectPool()->count("sparks"), 0u);
  // Ids are noted while the objects still exist. Destruction is only pending until the frame runs,
  // and afterwards the scene can be asked by id without touching dead objects.
  std::vector<int> ids;
  for (GameObject* o : objs) {
    EXPECT_TRUE(o->pendingDestroy());
    ids.push_back(o->instanceId());
  }
  engine.RunFrame();
  for (int id : ids) EXPECT_EQ(engine.scene().FindById(id), nullptr);
  EXPECT_EQ(Spawn("sparks"), nullptr);
}

// A pool does not own its objects' lifetime: the scene may destroy one behind its back. The dead
// entry is then skipped, and with growth off nothing replaces it, so a pool of 2 yields one object
// and then null.
TEST_F(PoolerTest, ObjectsDestroyedByTheSceneAreNeverHandedOut) {
  MakePool("sparks", 2, false, 0);
  GameObject* first = PoolerPool::ObjectPool()->at("sparks").thePool[0];
  GameObject* second = PoolerPool::ObjectPool()->at("sparks").thePool[1];
  Destroy(first);
  // Destroy takes effect when the frame runs, so the spawn has to come after it.
  engine.RunFrame();
  EXPECT_EQ(Spawn("sparks"), second);
  EXPECT_EQ(Spawn("sparks"), nullptr);
}

// The three flags choose which inputs are set; the rest stay none, as Reset leaves them.
struct PlacementCase {
  const char* label;
  bool withPoint;
  bool withPosition;
  bool withRotation;
  Vector3 expectPosition;
  Quaternion expectRotation;
};

class PoolerPlacementTest : public PoolerTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PoolerPlacementTest, SpawnPlacesTheObject) {
  const PlacementCase& c = GetParam();
  MakePool("sparks", 1, false, 0);
  GameObject* point = engine.scene().CreateObject("SpawnPoint");
  // Position and rotation both differ from the defaults so that each source can be told apart. If
  // the offset (1, 0, 0) were turned by the point's 90 degrees about y, it would change z instead
  // of giving x = 6.
  point->transform().SetPosition(Vector3(5, 0, 2));
  point->transform().SetRotation(Euler(0, 90, 0));
  PoolerSpawn s;
  s.Reset();
  EXPECT_TRUE(s.position.isNone());
  EXPECT_TRUE(s.rotation.isNone());
  EXPECT_TRUE(s.spawnPoint.isNone());
  s.NameOfThePool.SetConstant("sparks");
  if (c.withPoint) s.spawnPoint.SetConstant(point);
  if (c.withPosition) s.position.SetConstant(Vector3(1, 0, 0));
  if (c.withRotation) s.rotation.SetConstant(Vector3(0, 0, 45));
  s.OnEnter();
  GameObject* o = s.storeObject.Get();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(s.CurrentPool, "sparks");
  EXPECT_TRUE(o->activeSelf());
  const Vector3 p = o->transform().position();
  EXPECT_NEAR(p.x, c.expectPosition.x, 1e-4f);
  EXPECT_NEAR(p.y, c.expectPosition.y, 1e-4f);
  EXPECT_NEAR(p.z, c.expectPosition.z, 1e-4f);
  // Compares by angle, since a quaternion and its negation stand for the same rotation and a
  // component check could fail on equal ones.
  EXPECT_LT(AngleBetween(o->transform().rotation(), c.expectRotation), 0.01f);
}

// The two inputs combine differently: a position is added to the point's, while a rotation
// replaces the point's. Without a point, the position is used as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, PoolerPlacementTest,
    ::testing::Values(
        // The offset is added along world axes: the point's rotation does not turn it.
        PlacementCase{"PointAndOffset", true, true, false, Vector3(6, 0, 2), Euler(0, 90, 0)},
        PlacementCase{"PointAndRotation", true, false, true, Vector3(5, 0, 2), Euler(0, 0, 45)},
        PlacementCase{"OffsetOnly", false, true, true, Vector3(1, 0, 0), Euler(0, 0, 45)},
        PlacementCase{"Nothing", false, false, false, Vector3(0, 0, 0), IdentityQuat()}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// Names, help and parameter order are compared exactly, including the spelling and the trailing
// blank in one help text, so any edit to those strings has to be made here as well.
TEST(PoolerRegistryTest, ActionsAreListedUnderPoolerWithTheirHelp) {
  struct Entry { const char* name; const char* help; std::vector<std::string> params; };
  const Entry entries[] = {
      {"PoolerPool",
       "Use this action at Start state to create objects when game loads to save cpu time by loading objects into "
       "memory when the game starts. Use in conjunction with Pooler Spawn, and Pooler Destroy.",
       {"TemplateToPool", "NameOfThePool", "InitiallyPooledObjects", "CanGrow", "MaxPooledObjects"}},
      {"PoolerSpawn", "Spawns pre-instanciated objects instead of instantiating them on the runtime for better cpu performance.",
       {"NameOfThePool", "spawnPoint", "position", "rotation", "storeObject"}},
      {"PoolerDestroySelf", "Disables the pooled object so that it can be spawned again when neccesary. ", {}},
      {"PoolerDestroyStored", "Disables the stored pooled object for later use.", {"targetObject"}},
      {"PoolerDestroyPool", "Destroys current pool", {"NameOfThePool"}},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    const ActionTypeInfo* info = ActionRegistry::Get().Find(e.name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->category, "Pooler");
    EXPECT_EQ(info->help, e.help);
    std::vector<std::string> names;
    for (const auto& p : info->params) names.push_back(p.name);
    EXPECT_EQ(names, e.params);
    auto action = ActionRegistry::Get().Create(e.name);
    ASSERT_NE(action, nullptr);
    action->OnEnter();  // without a machine or values: logs at most, finishes
    EXPECT_TRUE(action->finished());
  }
  // Both are static and outlive the actions created in the loop, so they are cleared to leave no
  // stale pool or pointer to a later test.
  PoolerPool::ObjectPool().reset();
  PoolerPool::current() = nullptr;
}

}  // namespace
