// A whole arena fight, the player bot against the level's enemy (seed 1), as the
// fight command runs it: simulated seconds per wall second.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/runner/FightRunner.h"
#include "engine/Log.h"

namespace {

void BM_ArenaBotFight(benchmark::State& state) {
  Log::SetMinimumLevel(LogLevel::Error);
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    FightOptions options;
    options.input = "bot";
    options.seed = 1;
    const auto start = std::chrono::steady_clock::now();
    FightSession session(options);
    const FightReport report = session.Run();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    simulated += report.simSeconds;
    benchmark::DoNotOptimize(report.frames);
  }
  state.counters["sim_seconds_per_wall_second"] = wall > 0 ? simulated / wall : 0;
  state.counters["sim_seconds_per_fight"] = simulated / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ArenaBotFight)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
