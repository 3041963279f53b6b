// Recordings as a user makes them: `fight --record` then `fight --replay` gives
// the recorded run's JSON again (all but the wall-clock time), whatever drove
// the run and whatever files it had, even after the level file changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "CliRunner.h"

using cli_test::CliResult;
using cli_test::RunProgram;
using cli_test::ScratchDir;
using Json = nlohmann::json;

namespace {

// Drives the fight command end to end: a run is recorded into a scratch directory, and the
// recording is then replayed, read line by line, or swapped for damaged text. The fixture gives
// each test its own directory and sends stderr there, so output on stdout can be parsed as JSON
// while error text is checked separately. The tests rely on a recording being a header line, which
// carries the level itself, followed by one JSON line per frame.
class RecordingCli : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test while that test is current, so
  // current_test_info() is not null here and the directory takes the test's name.
  RecordingCli() : dir(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  CliResult Run(const std::string& args) { return RunProgram(args, dir.path() / "stderr.txt"); }
  ScratchDir dir;
};

Json WithoutWall(const std::string& out) {
  Json j = Json::parse(out);
  j.erase("wall_seconds");
  return j;
}

TEST_F(RecordingCli, ReplayGivesTheRecordedRunsJson) {
  const std::string level = dir.path() / "arena-copy.json";
  // The last case plays this copy instead of the shipped level, because the loop overwrites the
  // file with broken text.
  std::filesystem::copy_file("assets/levels/arena.json", level);
  const std::string settings = dir.Write(
      "settings.json", R"({"tag": "t", "data": {"keys": ["player_damage", "show_ads"], "values": ["40", "true"]}})");
  const std::string ads = dir.Write("ads.json", R"({"rewarded_outcome": "Skipped", "interstitial_ready": 0.5})");
  struct Case {
    const char* name;
    std::string args;
  };
  const Case cases[] = {
      {"bot", "--input bot --seed 3 --seconds 12"},
      {"script", "--input assets/inputs/walk_forward_back.csv --seconds 6"},
      {"boss level with settings and ads", "--level assets/levels/boss.json --input bot --seed 2 --seconds 15 --settings " +
                                               settings + " --ads " + ads},
      {"level file changed afterwards", "--level " + level + " --input bot --seed 5 --seconds 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string rec = (dir.path() / "run.rec").string();
    // The level must still be intact here, since the fourth case loads it while recording.
    const CliResult recorded = Run("fight --json " + c.args + " --record " + rec);
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    // Neither the level nor the files are read again by the replay.
    std::ofstream(level) << "{ broken";
    // The temporary stream above closes at the end of its statement, so the broken text is on disk
    // before this process starts.
    const CliResult replayed = Run("fight --json --replay " + rec);
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(WithoutWall(replayed.out), WithoutWall(recorded.out));
    // copy_file throws when the target exists, so the broken copy has to go before a good one is
    // put back for the next case.
    std::filesystem::remove(level);
    std::filesystem::copy_file("assets/levels/arena.json", level);
  }
}

TEST_F(RecordingCli, InputIsWrittenOnlyWhereItChanges) {
  const std::string rec = (dir.path() / "run.rec").string();
  ASSERT_EQ(Run("fight --json --input assets/inputs/walk_forward_back.csv --seconds 5 --record " + rec).code, 0);
  std::ifstream in(rec);
  std::string line;
  std::getline(in, line);
  // The first line is the header; the loop further down can then treat each remaining line as a
  // frame.
  const Json header = Json::parse(line);
  // No --seed was passed, so this also pins the default seed.
  EXPECT_EQ(header["seed"], 1);
  EXPECT_TRUE(header["level_document"].contains("objects"));
  int frames = 0, sticks = 0;
  while (std::getline(in, line)) {
    const Json f = Json::parse(line);
    ASSERT_TRUE(f.contains("dt"));
    ++frames;
    // contains() gives a bool, which adds 1 for a frame that writes the stick and 0 for one that
    // leaves it out.
    sticks += f.contains("stick");
  }
  EXPECT_EQ(frames, 300);  // 5 s of 1/60 s frames
  // The script has a handful of rows: the stick changes a handful of times.
  EXPECT_GE(sticks, 2);
  // Writing the stick on each frame would give 300 here, far over this bound.
  EXPECT_LE(sticks, 10);
}

TEST_F(RecordingCli, BadRecordingsAreRefusedWithFileLineAndReason) {
  const std::string good = (dir.path() / "good.rec").string();
  ASSERT_EQ(Run("fight --json --input bot --seconds 1 --record " + good).code, 0);
  std::ifstream in(good);
  std::string header;
  std::getline(in, header);
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", "empty recording"},
      {"{\"level\": 1}\n", ":1: not a ragbrawl recording"},
      {header + "\n{\"dt\": 0.016}\nnot json\n", ":3: not JSON"},
      {header + "\n{\"dt\": 0.016, \"keys\": [\"hyperspace\"]}\n", ":2: unknown key 'hyperspace'"},
      {header + "\n{\"stick\": [0, 0]}\n", ":2: bad field"},
      {header + "\n{\"dt\": -1}\n", ":2: \"dt\" must be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string path = dir.Write("bad.rec", c.text);
    const CliResult r = Run("fight --replay " + path);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("ragbrawl fight: " + path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    // Exactly one newline means the whole complaint fits on one line, with no usage text or second
    // message after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  const CliResult missing = Run("fight --replay " + (dir.path() / "none.rec").string());
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("cannot open the recording"), std::string::npos);
  // A recording brings its own level, so naming another one is refused rather than silently
  // ignored.
  const CliResult mixed = Run("fight --replay " + good + " --level assets/levels/boss.json");
  EXPECT_EQ(mixed.code, 2);
  EXPECT_NE(mixed.err.find("drop --level"), std::string::npos) << mixed.err;
}

}  // namespace
