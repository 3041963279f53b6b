// The fight farm: worker threads and child processes give the same records,
// in job order, and a bad file stops the run with the loader's message.
#include <gtest/gtest.h>

#include "app/balance/Farm.h"
#include "app/runner/FightRunner.h"

using namespace balance;

namespace {

// Runs small batches of fights through the farm with worker threads and with child processes, and
// checks that both return matching records, report progress and pass on a loading failure. A
// helper builds the jobs with consecutive seeds, so a record's place in the result can be checked
// against the job in the same place. Records are compared as JSON lines with the timing cleared.
std::vector<FightJob> Jobs(const std::string& level, int count, const char* damage) {
  std::vector<FightJob> jobs;
  for (int i = 0; i < count; ++i) {
    FightJob job;
    job.level = level.empty() ? "" : std::string(RAGBRAWL_ASSET_DIR) + "/levels/" + level;
    job.seed = static_cast<uint64_t>(11 + i);
    job.maxSeconds = 40;
    job.settingValues = {{"enemy_damage", damage}};
    job.sweep = SweepPoint{"enemy_damage", damage, 0};
    jobs.push_back(job);
  }
  return jobs;
}

std::vector<std::string> Lines(std::vector<FightRecord> records) {
  std::vector<std::string> out;
  for (auto& r : records) {
    // Wall time differs between runs, so it is zeroed before serialising. The records were taken
    // by value, so the caller's own stay as they were.
    r.wallSeconds = 0;
    out.push_back(RecordToJsonLine(r));
  }
  return out;
}

TEST(FightFarm, ThreadsAndProcessesGiveTheSameRecordsInJobOrder) {
  for (const char* level : {"arena.json", "boss.json"}) {
    SCOPED_TRACE(level);
    const auto jobs = Jobs(level, 4, "30");
    const auto processes = Lines(RunFarm(jobs, 3, FarmMode::Processes));
    // Threads share the process: with engines that still share state, one at a time.
    const int threads = DefaultFarmMode() == FarmMode::Threads ? 3 : 1;
    const auto inProcess = Lines(RunFarm(jobs, threads, FarmMode::Threads));
    ASSERT_EQ(processes.size(), jobs.size());
    EXPECT_EQ(processes, inProcess);
    for (size_t i = 0; i < jobs.size(); ++i) {
      // Four jobs on three workers can finish out of order, so the seed at place i shows that
      // results are put back in job order.
      const FightRecord r = RecordFromJsonLine(processes[i]);
      EXPECT_EQ(r.seed, jobs[i].seed);
      EXPECT_EQ(r.settings.at("enemy_damage"), "30");
    }
  }
}

TEST(FightFarm, ProgressCountsEveryFightOnce) {
  const auto jobs = Jobs("", 3, "100");
  std::vector<size_t> seen;
  // The callback appends to a plain vector without a lock, so it relies on progress calls not
  // overlapping.
  RunFarm(jobs, 2, FarmMode::Processes, [&](size_t done, size_t total) {
    EXPECT_EQ(total, 3u);
    seen.push_back(done);
  });
  EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 3}));
}

TEST(FightFarm, ABadLevelStopsTheRunAsBadInput) {
  auto jobs = Jobs("", 3, "15");
  for (auto& j : jobs) j.level = "/nonexistent/level.json";
  for (FarmMode mode : {FarmMode::Processes, FarmMode::Threads}) {
    try {
      // Threads get one worker unless they are the default mode, as in the test above; processes
      // get two.
      RunFarm(jobs, mode == FarmMode::Threads && DefaultFarmMode() != FarmMode::Threads ? 1 : 2, mode);
      ADD_FAILURE() << "accepted";
    } catch (const FarmError& e) {
      // In process mode the error starts in a child, so its kind and its text both have to survive
      // the way back to the caller.
      EXPECT_TRUE(e.badInput());
      EXPECT_NE(std::string(e.what()).find("/nonexistent/level.json"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
