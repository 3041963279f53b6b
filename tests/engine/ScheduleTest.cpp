// Frame schedule: fixed steps against frames, first-enabled before the first
// frame callback, destruction at the end of the frame, routines in game and real time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Prelude.h"

namespace {

std::vector<std::string>* gCalls = nullptr;

class Recorder : public Component {
  RB_COMPONENT(Recorder)
 public:
  std::string label = "r";
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  static void Reflect(TypeBuilder<Recorder>& t) { t.Field("label", &Recorder::label); }

 private:
  void Note(const char* what) {
    if (gCalls) gCalls->push_back(label + "." + what);
  }
};

class ScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls = &calls; }
  void TearDown() override { gCalls = nullptr; }
  std::vector<std::string> calls;
  Engine engine;
};

TEST_F(ScheduleTest, FirstFrameRunsCallbacksInOrder) {
  GameObject* o = engine.scene().CreateObject("A");
  o->AddComponent<Recorder>()->label = "a";
  // Awake and OnEnable ran at AddComponent with the default label.
  calls.clear();
  engine.RunFrame(0.02f);
  const std::vector<std::string> expected = {"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"};
  EXPECT_EQ(calls, expected);
}

TEST_F(ScheduleTest, FixedStepsFollowTheAccumulator) {
  GameObject* o = engine.scene().CreateObject("A");
  o->AddComponent<Recorder>();
  calls.clear();
  // 1/60 s frames against 0.02 s steps: 5 steps in 6 frames.
  engine.RunFrames(6, 1.0f / 60.0f);
  int fixed = 0, updates = 0;
  for (const auto& c : calls) {
    fixed += c == "r.FixedUpdate";
    updates += c == "r.Update";
  }
  EXPECT_EQ(updates, 6);
  EXPECT_EQ(fixed, 5);
  EXPECT_EQ(engine.clock().fixedStepCount, 5);
}

TEST_F(ScheduleTest, DestroyTakesEffectAtEndOfFrame) {
  GameObject* a = engine.scene().CreateObject("A");
  a->AddComponent<Recorder>()->label = "a";
  engine.RunFrame();
  calls.clear();
  Destroy(a);
  EXPECT_EQ(engine.scene().Find("A"), a);  // still there during the frame
  engine.RunFrame();
  EXPECT_EQ(engine.scene().Find("A"), nullptr);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "a.OnDisable");
  EXPECT_EQ(calls.back(), "a.OnDestroy");
}

// Creates a Recorder "late" during its first Update; destroys itself when asked.
class Spawner : public Component {
  RB_COMPONENT(Spawner)
 public:
  bool spawned = false;
  bool destroyInFixed = false;
  void FixedUpdate() override {
    if (destroyInFixed) {
      destroyInFixed = false;
      Destroy(gameObject());
    }
  }
  void Update() override {
    if (spawned) return;
    spawned = true;
    if (gCalls) gCalls->push_back("spawn");
    GameObject* o = gameObject()->scene()->CreateObject("Late");
    o->AddComponent<Recorder>()->label = "late";
  }
};

TEST_F(ScheduleTest, ObjectCreatedDuringUpdateStartsBeforeItsFirstUpdate) {
  GameObject* a = engine.scene().CreateObject("A");
  a->AddComponent<Spawner>();
  engine.RunFrame(0.02f);
  // Awake/OnEnable at creation (label still the default), then Start and Update in
  // the same frame; the fixed steps of this frame have already run.
  const std::vector<std::string> expected = {"spawn", "r.Awake", "r.OnEnable", "late.Start", "late.Update", "late.LateUpdate"};
  EXPECT_EQ(calls, expected);
  calls.clear();
  engine.RunFrame(0.02f);
  const std::vector<std::string> next = {"late.FixedUpdate", "late.Update", "late.LateUpdate"};
  EXPECT_EQ(calls, next);
}

TEST_F(ScheduleTest, DisabledComponentStartsOnlyWhenEnabled) {
  GameObject* o = engine.scene().CreateObject("A");
  auto* r = o->AddComponent<Recorder>();
  r->label = "a";
  r->SetEnabled(false);
  calls.clear();
  engine.RunFrames(3, 0.02f);
  const std::vector<std::string> disabled = {};
  EXPECT_EQ(calls, disabled);
  r->SetEnabled(true);
  engine.RunFrame(0.02f);
  const std::vector<std::string> expected = {"a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"};
  EXPECT_EQ(calls, expected);
}

TEST_F(ScheduleTest, DestroyedInAFixedStepFinishesTheFrameThenGoes) {
  GameObject* a = engine.scene().CreateObject("A");
  a->AddComponent<Recorder>()->label = "a";
  engine.RunFrame(0.02f);
  a->AddComponent<Spawner>()->spawned = true;
  a->GetComponent<Spawner>()->destroyInFixed = true;
  calls.clear();
  engine.RunFrame(0.02f);
  const std::vector<std::string> expected = {"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(engine.scene().Find("A"), nullptr);
}

TEST_F(ScheduleTest, TimeScaleSlowsFixedStepsAndFrozenTimeDoesNotHang) {
  GameObject* o = engine.scene().CreateObject("A");
  o->AddComponent<Recorder>();
  Time::SetTimeScale(0.4f);
  engine.RunFrames(60, 1.0f / 60.0f);  // 0.4 s of game time: 20 steps of 0.02 s
  EXPECT_EQ(engine.clock().fixedStepCount, 20);
  EXPECT_NEAR(Time::time(), 0.4, 1e-5);
  EXPECT_NEAR(Time::unscaledTime(), 1.0, 1e-5);
  Time::SetTimeScale(0.0f);
  const long long frames = Time::frameCount();
  engine.RunGameSeconds(0.5);  // game time stands still: gives up after 0.5 s of frames
  EXPECT_EQ(Time::frameCount() - frames, 30);
  EXPECT_NEAR(Time::time(), 0.4, 1e-5);
  EXPECT_EQ(engine.clock().fixedStepCount, 20);
}

class Waiter : public Component {
  RB_COMPONENT(Waiter)
 public:
  double firedGame = -1, firedReal = -1;
  Routine WaitGame(float s) {
    co_await WaitForSeconds(s);
    firedGame = Time::timeAsDouble();
  }
  Routine WaitReal(float s) {
    co_await WaitForSecondsRealtime(s);
    firedReal = Time::realtimeAsDouble();
  }
};

TEST_F(ScheduleTest, RoutinesWaitInGameOrRealTimeUnderTimeScale) {
  GameObject* o = engine.scene().CreateObject("W");
  auto* w = o->AddComponent<Waiter>();
  Time::SetTimeScale(0.4f);
  w->StartCoroutine(w->WaitGame(1.0f));
  w->StartCoroutine(w->WaitReal(1.0f));
  engine.RunFrames(60, 1.0f / 60.0f);  // 1 s real, 0.4 s game
  EXPECT_LT(w->firedGame, 0);
  EXPECT_GE(w->firedReal, 1.0 - 1e-6);
  EXPECT_LT(w->firedReal, 1.0 + 1.0 / 60.0 + 1e-6);
  engine.RunFrames(100, 1.0f / 60.0f);
  EXPECT_GE(w->firedGame, 1.0 - 1e-6);
  EXPECT_LT(w->firedGame, 1.0 + 0.4 / 60.0 + 1e-6);
}

TEST_F(ScheduleTest, RoutineEndsWhenObjectDeactivated) {
  GameObject* o = engine.scene().CreateObject("W");
  auto* w = o->AddComponent<Waiter>();
  w->StartCoroutine(w->WaitGame(0.1f));
  o->SetActive(false);
  o->SetActive(true);
  engine.RunFrames(30);
  EXPECT_LT(w->firedGame, 0);
}

}  // namespace

namespace {

class Poller : public Component {
  RB_COMPONENT(Poller)
 public:
  int resumed = 0;
  // g++ 12 destroys non-trivial temporaries of a co_await expression twice, so a
  // capturing predicate is bound to a named awaiter first (see Routine.h).
  Routine WaitForFlag(std::shared_ptr<bool> flag) {
    RoutineAwaiter ready = WaitUntil([flag] { return *flag; });
    co_await ready;
    ++resumed;
  }
};

TEST(Routines, WaitUntilResumesOnceThePredicateHolds) {
  Engine engine;
  auto* p = engine.scene().CreateObject("P")->AddComponent<Poller>();
  auto flag = std::make_shared<bool>(false);
  p->StartCoroutine(p->WaitForFlag(flag));
  engine.RunFrames(5);
  EXPECT_EQ(p->resumed, 0);
  *flag = true;
  engine.RunFrame();
  EXPECT_EQ(p->resumed, 1);
  EXPECT_EQ(flag.use_count(), 1);  // the predicate went with the finished routine
}

}  // namespace
