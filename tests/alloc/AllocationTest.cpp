// Heap allocations once a scene is warmed up: none per frame. This program
// replaces the global operator new with a counting one (bench/alloc_counter.cpp),
// so it is left out of sanitizer builds, whose allocator must stay their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/cli/Progress.h"
#include "app/runner/FightRunner.h"
#include "bench/AllocCounter.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Prelude.h"
#include "engine/StateMachine.h"
#include "engine/physics/PhysicsComponents.h"
#include "fighter/RagdollCharacter.h"

namespace {

template <class F>
std::uint64_t AllocationsDuring(F&& work) {
  const std::uint64_t before = AllocCounter::count();
  work();
  return AllocCounter::count() - before;
}

TEST(AllocationCounter, CountsEveryOperatorNew) {
  // Without the counting operator new linked in, every figure below would read 0.
  const std::uint64_t n = AllocationsDuring([] {
    auto a = std::make_unique<int>(1);
    auto b = std::make_unique<int[]>(8);
    std::string s(100, 'x');
    EXPECT_EQ(s.size() + static_cast<size_t>(*a) + static_cast<size_t>(b[0]), 101u);
  });
  EXPECT_EQ(n, 3u);
}

class StillStick : public InputDriver {
 public:
  void Poll(InputFrame& next, double, long long) override { next.stick = Vector2(0, 0); }
};

// A shipped level with nobody at the controls.
struct IdleLevel {
  StillStick stick;
  Engine engine;
  explicit IdleLevel(const std::string& level) {
    RegisterGameTypes();
    engine.SetAssetDir(RAGBRAWL_ASSET_DIR);
    engine.SetInputDriver(&stick);
    engine.LoadLevel(std::string(RAGBRAWL_ASSET_DIR "/levels/") + level);
  }
};

// The fight levels and the lone player's level, standing idle: health bars, state
// machines, gesture detector, camera, fighters' balance and physics all run.
TEST(IdleLevelAllocations, NoneOnceWarmedUp) {
  for (const char* level : {"arena.json", "boss.json", "weapons.json", "solo.json"}) {
    IdleLevel l(level);
    l.engine.RunFrames(120);  // loading, first frames, buffers grown to their size
    const std::uint64_t n = AllocationsDuring([&] { l.engine.RunFrames(600); });
    EXPECT_EQ(n, 0u) << level << ": heap allocations in 600 frames (10 s) after warm-up";
  }
}

// Contacts that begin are delivered to the colliders' objects as collisions:
// at two physics substeps the idle fighters' feet, after a minute or so, keep
// leaving and touching the floor again (some 750 touches in 200 s), each a delivery.
TEST(IdleLevelAllocations, NoneForDeliveredCollisions) {
  IdleLevel l("arena.json");
  auto* physics = l.engine.scene().FindSystem<PhysicsSystem>();
  ASSERT_NE(physics, nullptr);
  physics->world().SetSubsteps(2);
  l.engine.RunFrames(120);
  const std::uint64_t n = AllocationsDuring([&] { l.engine.RunFrames(12000); });
  EXPECT_EQ(n, 0u) << "heap allocations in 12000 frames (200 s) of the idle arena at two substeps";
}

// One fighter's frame and step routines called directly, in an armed fight.
TEST(FighterRoutineAllocations, NoneOncePartsAreFound) {
  IdleLevel l("arena.json");
  l.engine.RunFrames(60);
  RagdollCharacter* fighters[2] = {l.engine.scene().Find("Player")->GetComponent<RagdollCharacter>(),
                                   l.engine.scene().Find("Enemy")->GetComponent<RagdollCharacter>()};
  ASSERT_TRUE(fighters[0] && fighters[1]);
  for (RagdollCharacter* f : fighters) f->StartFight();
  l.engine.RunFrames(2);
  for (int i = 0; i < 50; ++i)
    for (RagdollCharacter* f : fighters) f->Update(), f->FixedUpdate();
  const std::uint64_t n = AllocationsDuring([&] {
    for (int i = 0; i < 500; ++i)
      for (RagdollCharacter* f : fighters) f->Update(), f->FixedUpdate();
  });
  EXPECT_EQ(n, 0u);
}

class EmptyComponent : public Component {
  RB_COMPONENT(EmptyComponent)
};

TEST(ScheduleAllocations, NoneForComponentsAndWaitingMachines) {
  RegisterEngineTypes();
  Engine engine;
  const Json def = Json::parse(R"({"states": [{"name": "Idle", "actions": [{"action": "Wait", "seconds": 1000}]}]})");
  for (int i = 0; i < 200; ++i) {
    GameObject* o = engine.scene().CreateObject("O");
    o->AddComponent<EmptyComponent>();
    o->AddComponent<StateMachineComponent>()->LoadDefinition(def);
  }
  engine.RunFrames(120);
  EXPECT_EQ(AllocationsDuring([&] { engine.RunFrames(600); }), 0u);
}

// Scene logic that keeps raising events, reading string variables and comparing
// strings, all longer than a string's short room (15 characters): each cycle
// sends to another machine, broadcasts with a datum, and copies a variable.
TEST(StateMachineAllocations, NoneForLongEventsAndStringVariables) {
  RegisterEngineTypes();
  Engine engine;
  GameObject* caller = engine.scene().CreateObject("Caller");
  GameObject* listener = engine.scene().CreateObject("Listener");
  auto* loop = caller->AddComponent<StateMachineComponent>();
  auto* heard = listener->AddComponent<StateMachineComponent>();
  loop->LoadDefinition(Json::parse(R"({
    "machineName": "Loop",
    "variables": {"label": {"type": "string", "value": ""},
                  "other": {"type": "string", "value": "a string longer than fifteen characters"},
                  "count": {"type": "int", "value": 0}},
    "states": [
      {"name": "Ping", "actions": [{"action": "Wait", "seconds": 0.05, "finishEvent": "a long event name past the short room"}],
       "transitions": {"a long event name past the short room": "Pong"}},
      {"name": "Pong", "actions": [
         {"action": "SetVariable", "variable": "label", "value": {"var": "other"}},
         {"action": "AddToVariable", "variable": "count", "amount": 1},
         {"action": "SendEvent", "target": "/Listener", "event": {"var": "label"}},
         {"action": "BroadcastEvent", "event": "everyone hears this long event", "data": "a datum longer than fifteen"},
         {"action": "Compare", "value": {"var": "label"}, "compareTo": "a string longer than fifteen characters",
          "equalEvent": "both strings are equal and long", "notEqualEvent": "the strings differ after all"}],
       "transitions": {"both strings are equal and long": "Ping"}}]})"));
  heard->LoadDefinition(Json::parse(R"({
    "machineName": "Heard",
    "states": [
      {"name": "Idle", "transitions": {"a string longer than fifteen characters": "Told", "everyone hears this long event": "Told"}},
      {"name": "Told", "actions": [{"action": "Wait", "seconds": 0}], "transitions": {"FINISHED": "Idle"}}]})"));
  engine.RunFrames(120);
  const long long loopsBefore = loop->GetInt("count");
  const long long heardBefore = heard->handledEventCount();
  EXPECT_EQ(AllocationsDuring([&] { engine.RunFrames(600); }), 0u);
  // The logic really ran: about one cycle every four frames, each heard twice.
  EXPECT_GE(loop->GetInt("count") - loopsBefore, 100);
  EXPECT_GE(heard->handledEventCount() - heardBefore, 4 * (loop->GetInt("count") - loopsBefore));
  EXPECT_EQ(StateMachineComponent::EventData().AsString(), "a datum longer than fifteen");
}

// The fight command's progress line, updated every frame from a char buffer.
TEST(ProgressAllocations, NoneForAnUpdateFromACharBuffer) {
  cli::Progress progress("fight", false);
  const std::uint64_t n = AllocationsDuring([&] {
    for (int i = 0; i < 1000; ++i) {
      char detail[96];
      std::snprintf(detail, sizeof detail, "%.1f of at most %g s of game time", i / 60.0, 120.0);
      progress.Update(i / 7200.0, detail);
    }
  });
  EXPECT_EQ(n, 0u);
}

}  // namespace
