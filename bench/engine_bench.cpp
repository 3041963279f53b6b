// Frame overhead of the engine's schedule: 1000 objects with one empty component
// each, frames of 1/60 s against fixed steps of 0.02 s. Reports the cost per
// component callback (FixedUpdate, Update and LateUpdate each count as one) and
// the heap allocations per frame once the scene is in its steady state.
#include <benchmark/benchmark.h>

#include "bench/AllocCounter.h"
#include "engine/Engine.h"
#include "engine/StateMachine.h"
#include "engine/Module.h"
#include "engine/Prelude.h"

namespace {

// Overrides nothing: the schedule's own cost is what is measured.
class EmptyComponent : public Component {
  RB_COMPONENT(EmptyComponent)
};

// Overrides every frame callback with a trivial body (so the calls are real virtual calls).
class TouchedComponent : public Component {
  RB_COMPONENT(TouchedComponent)
 public:
  int n = 0;
  void FixedUpdate() override { ++n; }
  void Update() override { ++n; }
  void LateUpdate() override { ++n; }
};

template <class C>
void RunSchedule(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < 1000; ++i) engine.scene().CreateObject("O")->AddComponent<C>();
  engine.RunFrames(120);  // starts, first-frame work, buffers at their size
  const long long stepsBefore = engine.clock().fixedStepCount;
  const long long framesBefore = engine.clock().frameCount;
  const auto allocsBefore = AllocCounter::count();
  for (auto _ : state) engine.RunFrame(1.0f / 60.0f);
  const double allocs = static_cast<double>(AllocCounter::count() - allocsBefore);
  const double frames = static_cast<double>(engine.clock().frameCount - framesBefore);
  const double steps = static_cast<double>(engine.clock().fixedStepCount - stepsBefore);
  // Per frame: one Update and one LateUpdate per component, plus one FixedUpdate per step.
  const double callbacks = 1000.0 * (2.0 * frames + steps);
  state.counters["callbacks_per_frame"] = callbacks / frames;
  state.counters["ns_per_callback"] =
      benchmark::Counter(callbacks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = allocs / frames;
}

void BM_ScheduleEmptyComponents(benchmark::State& state) { RunSchedule<EmptyComponent>(state); }
BENCHMARK(BM_ScheduleEmptyComponents)->Unit(benchmark::kMicrosecond);

void BM_ScheduleTrivialCallbacks(benchmark::State& state) { RunSchedule<TouchedComponent>(state); }
BENCHMARK(BM_ScheduleTrivialCallbacks)->Unit(benchmark::kMicrosecond);

// A state machine per object waiting on a timer: what data-driven scene logic costs per frame.
void BM_ScheduleIdleStateMachines(benchmark::State& state) {
  RegisterEngineTypes();
  Engine engine;
  const Json def = Json::parse(R"({"states": [{"name": "Idle", "actions": [{"action": "Wait", "seconds": 1000}]}]})");
  for (int i = 0; i < 1000; ++i) engine.scene().CreateObject("O")->AddComponent<StateMachineComponent>()->LoadDefinition(def);
  engine.RunFrames(120);
  const auto allocsBefore = AllocCounter::count();
  const long long framesBefore = engine.clock().frameCount;
  for (auto _ : state) engine.RunFrame(1.0f / 60.0f);
  state.counters["allocs_per_frame"] =
      static_cast<double>(AllocCounter::count() - allocsBefore) / static_cast<double>(engine.clock().frameCount - framesBefore);
}
BENCHMARK(BM_ScheduleIdleStateMachines)->Unit(benchmark::kMicrosecond);

}  // namespace
