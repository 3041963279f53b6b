// Cost of the physics step for the fight: two 12-body test ragdolls facing each
// other on the ground. Reported per fighter per 0.02 s engine step, for several
// solver substep counts (the world's default is World::kDefaultSubsteps).
#include <benchmark/benchmark.h>

#include "tests/physics/TestRagdoll.h"

namespace {

void BM_PhysicsStepTwoFighters(benchmark::State& state) {
  physics::World world;
  world.setSubsteps(static_cast<int>(state.range(0)));
  physics::testing::AddGround(world);
  physics::testing::BuildTestRagdoll(world, {0, 0, -0.6f}, 0);
  physics::testing::BuildTestRagdoll(world, {0, 0, 0.6f}, 180);
  for (int i = 0; i < 50; ++i) world.step(0.02f);  // settle on the ground first
  for (auto _ : state) world.step(0.02f);
  // Per-iteration time, in microseconds, divided by the two fighters.
  state.counters["us_per_fighter_step"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2 / 1e6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStepTwoFighters)->Arg(2)->Arg(physics::World::kDefaultSubsteps)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
