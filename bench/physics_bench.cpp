// Cost of the physics step for the fight: two 12-body test ragdolls facing each
// other on the ground. Reported per fighter per 0.02 s engine step, for several
// solver substep counts (the world's default is World::kDefaultSubsteps), with
// the joints solved row by row (tree:0, the default) or as one tree per fighter.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/AllocCounter.h"
#include "tests/physics/TestRagdoll.h"

namespace {

void BM_PhysicsStepTwoFighters(benchmark::State& state) {
  physics::World world;
  world.SetSubsteps(static_cast<int>(state.range(0)));
  world.SetJointSolver(state.range(1) ? physics::JointSolver::Tree : physics::JointSolver::Iterative);
  physics::testing::AddGround(world);
  physics::testing::BuildTestRagdoll(world, {0, 0, -0.6f}, 0);
  physics::testing::BuildTestRagdoll(world, {0, 0, 0.6f}, 180);
  for (int i = 0; i < 50; ++i) world.Step(0.02f);  // settle on the ground first
  double seconds = 0;
  const auto allocsBefore = AllocCounter::count();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    world.Step(0.02f);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_fighter_step"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * 2);
  state.counters["allocs_per_step"] =
      static_cast<double>(AllocCounter::count() - allocsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsStepTwoFighters)
    ->ArgNames({"substeps", "tree"})
    ->Args({2, 0})
    ->Args({physics::World::kDefaultSubsteps, 0})
    ->Args({8, 0})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({physics::World::kDefaultSubsteps, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
