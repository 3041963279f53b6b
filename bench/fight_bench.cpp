// A whole arena fight, the player bot against the level's enemy (seed 1), as the
// fight command runs it: simulated seconds per wall second.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/runner/FightRunner.h"
#include "engine/Log.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"

namespace {

// The fight with the world's default solver, or (tree) with each fighter's joints
// solved as one tree at the given substeps.
void RunArenaBotFight(benchmark::State& state, bool tree, int substeps) {
  Log::SetMinimumLevel(LogLevel::Error);
  double simulated = 0, wall = 0, physics = 0;
  long long fighterSteps = 0, bodySteps = 0;
  for (auto _ : state) {
    FightOptions options;
    options.input = "bot";
    options.seed = 1;
    const auto start = std::chrono::steady_clock::now();
    FightSession session(options);
    PhysicsSystem* system = session.engine().scene().FindSystem<PhysicsSystem>();
    if (system) system->world().SetProfiling(true);
    if (system && tree) {
      system->world().SetJointSolver(physics::JointSolver::Tree);
      system->world().SetSubsteps(substeps);
    }
    const FightReport report = session.Run();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (system) {
      const physics::World::StepProfile& p = system->world().profile();
      physics += p.seconds;
      fighterSteps += p.steps * static_cast<long long>(session.fighters().size());
      bodySteps += p.bodySteps;
    }
    simulated += report.simSeconds;
    benchmark::DoNotOptimize(report.frames);
  }
  state.counters["sim_seconds_per_wall_second"] = wall > 0 ? simulated / wall : 0;
  state.counters["sim_seconds_per_fight"] = simulated / static_cast<double>(state.iterations());
  // The same run's physics: one fighter (or one moving body) through one fixed step.
  state.counters["physics_us_per_fighter_step"] = fighterSteps > 0 ? physics * 1e6 / static_cast<double>(fighterSteps) : 0;
  state.counters["physics_us_per_body_step"] = bodySteps > 0 ? physics * 1e6 / static_cast<double>(bodySteps) : 0;
  state.counters["physics_share"] = wall > 0 ? physics / wall : 0;
}
void BM_ArenaBotFight(benchmark::State& state) { RunArenaBotFight(state, false, 0); }
BENCHMARK(BM_ArenaBotFight)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ArenaBotFightTreeSolve(benchmark::State& state) {
  RunArenaBotFight(state, true, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ArenaBotFightTreeSolve)->ArgName("substeps")->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
