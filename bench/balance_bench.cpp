// A balance farm of 200 arena bot fights, once with one worker and once with a
// worker per core: fights per second of each, their ratio against the target of
// 0.7 x cores, and simulated seconds per wall second on all cores.
//
// BALANCE_BENCH_FIGHTS and BALANCE_BENCH_JOBS change the fight count and the
// worker count of the wide run (on a shared machine, measure with the cores
// that are actually free).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/balance/Farm.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  const int n = std::atoi(v);
  return n > 0 ? n : fallback;
}

struct FarmFigures {
  double fightsPerSecond = 0;
  double simPerWall = 0;
};

FarmFigures Farm(const std::vector<balance::FightJob>& jobs, int workers) {
  const auto start = std::chrono::steady_clock::now();
  const auto records = balance::RunFarm(jobs, workers, balance::DefaultFarmMode());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double sim = 0;
  for (const auto& r : records) sim += r.simSeconds;
  return {static_cast<double>(records.size()) / wall, sim / wall};
}

void BM_BalanceFarm(benchmark::State& state) {
  Log::SetMinimumLevel(LogLevel::Error);
  const int fights = EnvInt("BALANCE_BENCH_FIGHTS", 200);
  const int cores = EnvInt("BALANCE_BENCH_JOBS", static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  std::vector<balance::FightJob> jobs;
  for (int i = 0; i < fights; ++i) {
    balance::FightJob job;
    job.seed = static_cast<uint64_t>(i + 1);
    jobs.push_back(job);
  }
  FarmFigures one, all;
  for (auto _ : state) {
    one = Farm(jobs, 1);
    all = Farm(jobs, cores);
  }
  state.counters["fights"] = fights;
  state.counters["jobs"] = cores;
  state.counters["fights_per_s_1_job"] = one.fightsPerSecond;
  state.counters["fights_per_s_all_jobs"] = all.fightsPerSecond;
  state.counters["ratio"] = all.fightsPerSecond / one.fightsPerSecond;
  state.counters["target_ratio"] = 0.7 * cores;
  state.counters["sim_s_per_wall_s_1_job"] = one.simPerWall;
  state.counters["sim_s_per_wall_s_all_jobs"] = all.simPerWall;
}
BENCHMARK(BM_BalanceFarm)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
