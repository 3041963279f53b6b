// Engines keep all their state to themselves: fights on eight threads at once give
// byte for byte the report and trace each gives alone.
#include <gtest/gtest.h>

#include <barrier>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/runner/FightRunner.h"

namespace {

// The report less its wall-clock field, the one figure that differs run to run.
std::string WithoutWallSeconds(std::string json) {
  const std::string key = "\"wall_seconds\":";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
    const size_t end = json.find_first_of(",}", at + key.size());
    json.erase(at, (end == std::string::npos ? json.size() : end) - at);
  }
  return json;
}

struct Fight {
  const char* level;
  uint64_t seed;
};

struct Outcome {
  std::string report;  // JSON without the wall-clock time
  std::string trace;
  std::string error;
};

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

std::filesystem::path TraceDir(const char* what) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("ragbrawl-parallel-" + std::to_string(::getpid()) + "-" + what);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs one fight; `ready` (if any) holds every thread at the start line so the
// fights really overlap.
Outcome RunFight(const Fight& fight, const std::filesystem::path& trace, std::barrier<>* ready) {
  Outcome out;
  try {
    FightOptions o;
    o.level = std::string(RAGBRAWL_ASSET_DIR) + "/levels/" + fight.level + ".json";
    o.seed = fight.seed;
    o.input = "bot";
    o.maxSeconds = 6.0;
    o.trace = trace.string();
    if (ready) ready->arrive_and_wait();
    FightReport r;
    {
      FightSession session(o);
      r = session.Run();
    }
    out.report = WithoutWallSeconds(FightReportJson(r));
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  out.trace = ReadAll(trace);
  return out;
}

TEST(ParallelFights, EightEnginesOnEightThreadsMatchTheirSoloRuns) {
  RegisterGameTypes();
  const Fight fights[] = {{"arena", 1}, {"arena", 7}, {"boss", 2}, {"boss", 11},
                          {"weapons", 3}, {"weapons", 5}, {"arena", 20}, {"boss", 4}};
  constexpr size_t kCount = std::size(fights);

  const auto soloDir = TraceDir("solo");
  std::vector<Outcome> solo;
  for (size_t i = 0; i < kCount; ++i)
    solo.push_back(RunFight(fights[i], soloDir / (std::to_string(i) + ".csv"), nullptr));

  const auto togetherDir = TraceDir("together");
  std::vector<Outcome> together(kCount);
  std::barrier<> ready(kCount);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kCount; ++i)
    threads.emplace_back([&, i] {
      together[i] = RunFight(fights[i], togetherDir / (std::to_string(i) + ".csv"), &ready);
    });
  for (auto& t : threads) t.join();

  for (size_t i = 0; i < kCount; ++i) {
    SCOPED_TRACE(std::string(fights[i].level) + " seed " + std::to_string(fights[i].seed));
    ASSERT_EQ(solo[i].error, "");
    ASSERT_EQ(together[i].error, "");
    EXPECT_GT(solo[i].trace.size(), 1000u) << "the fight must have run";
    EXPECT_EQ(together[i].report, solo[i].report);
    EXPECT_TRUE(together[i].trace == solo[i].trace) << "traces differ";
  }
  // Different seeds of a level must not give one fight: the runs are really apart.
  EXPECT_NE(solo[0].trace, solo[1].trace);
  std::filesystem::remove_all(soloDir);
  std::filesystem::remove_all(togetherDir);
}

}  // namespace
