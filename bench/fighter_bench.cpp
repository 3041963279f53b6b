// Cost of the fighter logic. The frame routine of one fighter with the physics
// left out (the bodies stand still, the routine does all its work: keys,
// lookups, fight actions, centre of mass, balance, stepping), and a headless run
// of the idle arena with physics, reported as simulated seconds per wall second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/runner/FightRunner.h"
#include "bench/AllocCounter.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"

namespace {

class StillStick : public InputDriver {
 public:
  void Poll(InputFrame& next, double, long long) override { next.stick = Vector2(0, 0); }
};

struct Arena {
  StillStick stick;
  Engine engine;
  RagdollCharacter* player = nullptr;
  RagdollCharacter* enemy = nullptr;

  Arena() {
    RegisterGameTypes();
    engine.SetAssetDir(RAGBRAWL_ASSET_DIR);
    engine.SetInputDriver(&stick);
    engine.LoadLevel(std::string(RAGBRAWL_ASSET_DIR) + "/levels/arena.json");
    player = engine.scene().Find("Player")->GetComponent<RagdollCharacter>();
    enemy = engine.scene().Find("Enemy")->GetComponent<RagdollCharacter>();
  }
};

// One fighter's frame routine (and, in the second variant, also its step
// routine) called directly, without the engine's schedule or the physics step.
// The fight is armed so the facing, movement and crouch run as in play.
void FrameRoutine(benchmark::State& state, bool withStep) {
  Arena arena;
  arena.engine.RunFrames(60);  // set-up done, references found, bodies settled
  arena.player->StartFight();
  arena.enemy->StartFight();
  arena.engine.RunFrames(2);
  RagdollCharacter* fighters[2] = {arena.player, arena.enemy};
  for (int i = 0; i < 50; ++i) {
    for (RagdollCharacter* f : fighters) f->Update();
  }
  long long calls = 0;
  const auto allocsBefore = AllocCounter::count();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (RagdollCharacter* f : fighters) {
      f->Update();
      if (withStep) f->FixedUpdate();
    }
    calls += 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double allocs = static_cast<double>(AllocCounter::count() - allocsBefore);
  state.counters["us_per_fighter_frame"] = seconds * 1e6 / static_cast<double>(calls);
  state.counters["allocs_per_fighter_frame"] = allocs / static_cast<double>(calls);
}

void BM_FighterFrameRoutine(benchmark::State& state) { FrameRoutine(state, false); }
BENCHMARK(BM_FighterFrameRoutine)->Unit(benchmark::kNanosecond);

void BM_FighterFrameAndStepRoutine(benchmark::State& state) { FrameRoutine(state, true); }
BENCHMARK(BM_FighterFrameAndStepRoutine)->Unit(benchmark::kNanosecond);

// The default level with nobody touching the stick, frames of 1/60 s, physics on.
void BM_IdleArenaHeadless(benchmark::State& state) {
  Arena arena;
  // Argument 0 keeps the physics world's own substep count; any other value
  // shows what a coarser or finer physics step would cost.
  if (state.range(0) > 0) {
    if (auto* physics = arena.engine.scene().FindSystem<PhysicsSystem>())
      physics->world().SetSubsteps(static_cast<int>(state.range(0)));
  }
  arena.engine.RunFrames(60);  // loading and first-frame work out of the figure
  double wall = 0;
  long long frames = 0;
  std::uint64_t allocs = 0;  // the engine's own, counted around the frames (not the benchmark loop's)
  for (auto _ : state) {
    const auto allocsBefore = AllocCounter::count();
    const auto start = std::chrono::steady_clock::now();
    arena.engine.RunFrames(60);  // one simulated second
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    allocs += AllocCounter::count() - allocsBefore;
    frames += 60;
  }
  const double simulated = static_cast<double>(frames) / 60.0;
  state.counters["sim_seconds_per_wall_second"] = simulated / wall;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_IdleArenaHeadless)->ArgName("substeps")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
