// `ragbrawl fight` run as a user would: errors, reports, traces, scripted input,
// determinism, and whole bot fights on the arena.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <sstream>
#include <vector>

#include "CliRunner.h"

using cli_test::CliResult;
using cli_test::RunProgram;
using cli_test::ScratchDir;
using Json = nlohmann::json;

namespace {

class FightCli : public ::testing::Test {
 protected:
  FightCli() : dir(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  CliResult Fight(const std::string& args) { return RunProgram("fight " + args, dir.path() / "stderr.txt"); }
  // Bot fights on the arena over seeds 1 to `seeds`, run side by side (element 0 is seed 1).
  std::vector<CliResult> BotFights(const std::string& args, int seeds = 20) {
    std::vector<std::future<CliResult>> runs;
    for (int seed = 1; seed <= seeds; ++seed)
      runs.push_back(std::async(std::launch::async, [this, args, seed] {
        return RunProgram("fight --input bot " + args + " --seed " + std::to_string(seed),
                          dir.path() / ("err" + std::to_string(seed) + ".txt"));
      }));
    std::vector<CliResult> out;
    for (auto& run : runs) out.push_back(run.get());
    return out;
  }
  ScratchDir dir;
};

// Makes two reports comparable by dropping the one field that depends on the machine's speed.
// Parsing and dumping also evens out spacing and key order. Text that is not JSON throws, so a
// failed run cannot pass as an equal one.
std::string StripWall(const std::string& json) {
  Json j = Json::parse(json);
  j.erase("wall_seconds");
  return j.dump();
}

TEST_F(FightCli, BadInputGivesOneClearLineAndExitCodeTwo) {
  const std::string brokenLevel = dir.Write("broken.json", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchThing"}]}]})");
  const std::string badCsv = dir.Write("bad.csv", "t,stick_x,stick_y,keys\n0,0,0,\n1,zero,0,\n");
  const std::string backCsv = dir.Write("back.csv", "t,stick_x,stick_y,keys\n1,0,0,\n0.5,0,0,\n");
  const std::string keyCsv = dir.Write("key.csv", "t,stick_x,stick_y,keys\n0,0,0,e jump\n");
  const std::string noHeader = dir.Write("nohead.csv", "0,0,0,\n");
  // Each case pairs arguments with a fragment of the message, which leaves out the temporary
  // folder where it can.
  const struct {
    std::string args;
    std::string expected;  // part of the one error line
  } cases[] = {
      {"--seconds abc", "--seconds abc is not a number"},
      {"--seconds", "--seconds needs a value"},
      {"--seconds 1e9", "--seconds 1e9 is above the limit of 86400"},
      {"--seconds=0", "--seconds 0 is too small: it must be above 0"},
      {"--seed -3", "--seed -3 is below the minimum of 0"},
      {"--seed 18446744073709551616", "--seed 18446744073709551616 is above the limit of 18446744073709551615"},
      {"--frobnicate", "unknown option '--frobnicate'"},
      {"--json=yes", "--json takes no value"},
      {"--level " + dir.path().string() + "/missing.json", "missing.json: cannot open file"},
      {"--level " + brokenLevel, "broken.json: at /objects/0/components/0/type: unknown component 'NoSuchThing'"},
      {"--input " + badCsv, "bad.csv:3: stick_x is not a number: 'zero'"},
      {"--input " + backCsv, "back.csv:3: rows must be in time order"},
      {"--input " + keyCsv, "key.csv:2: unknown key 'jump'"},
      {"--input " + noHeader, "nohead.csv:1: expected the header 't,stick_x,stick_y,keys'"},
      {"--input " + dir.path().string() + "/none.csv", "none.csv: cannot open file"},
      {"--settings " + dir.path().string() + "/none.json", "settings file " + dir.path().string() + "/none.json: cannot be opened"},
      {"--analytics " + dir.path().string() + "/no/dir/events.jsonl", "events.jsonl: cannot be written"},
  };
  for (const auto& c : cases) {
    // The short duration comes first so that a case accepted by mistake ends soon. Cases that give
    // --seconds again therefore also show that the later value is examined.
    const CliResult r = Fight("--seconds 1 " + c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.args << "\n" << r.err;
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(r.err.rfind("ragbrawl fight: ", 0), 0u) << r.err;
    // The first newline must be the last character. With empty text both sides would be the
    // largest size value and agree, so it is the prefix check above that demands a message.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

TEST_F(FightCli, JsonReportAndTraceAreCompleteAndRepeatable) {
  // Two trace files, so that the second run does not replace the first one's rows before they are
  // compared.
  const std::string t1 = (dir.path() / "a.csv").string(), t2 = (dir.path() / "b.csv").string();
  const CliResult a = Fight("--seconds 3 --seed 7 --json --trace " + t1);
  const CliResult b = Fight("--seconds 3 --seed 7 --json --trace " + t2);
  ASSERT_EQ(a.code, 0) << a.err;
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_EQ(StripWall(a.out), StripWall(b.out));

  const Json j = Json::parse(a.out);
  for (const char* key : {"level", "seed", "sim_seconds", "frames", "fixed_steps", "winner", "fighters", "finite",
                          "wall_seconds"})
    EXPECT_TRUE(j.contains(key)) << key;
  EXPECT_EQ(j["seed"], 7);
  // 3 s at 60 rendered frames a second.
  EXPECT_EQ(j["frames"], 180);
  // 3 s at 50 fixed steps a second; physics and rendering advance at different rates.
  EXPECT_EQ(j["fixed_steps"], 150);
  // The key is present but null when nobody has won, as here after only 3 s.
  EXPECT_TRUE(j["winner"].is_null());
  EXPECT_TRUE(j["finite"].get<bool>());
  ASSERT_EQ(j["fighters"].size(), 2u);
  EXPECT_EQ(j["fighters"][0]["name"], "Player");
  EXPECT_EQ(j["fighters"][1]["tag"], "Enemy");

  std::ifstream ta(t1), tb(t2);
  std::stringstream sa, sb;
  sa << ta.rdbuf();
  sb << tb.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());  // bit for bit
  std::istringstream lines(sa.str());
  std::string header, line;
  // Takes the header off the stream, so the count below covers data rows only.
  std::getline(lines, header);
  EXPECT_EQ(header,
            "t,fighter,pelvis_x,pelvis_y,pelvis_z,body_y,com_x,com_y,com_z,facing_z,fall,falling,walk_f,walk_b,health,"
            "dead,stunned");
  int rows = 0;
  while (std::getline(lines, line)) ++rows;
  EXPECT_EQ(rows, 180 * 2);  // one row per fighter per frame
}

TEST_F(FightCli, WithoutInputTheBotFightsAndIdleStandsStill) {
  const CliResult plain = Fight("--seconds 6 --seed 3 --json");
  const CliResult bot = Fight("--seconds 6 --seed 3 --json --input bot");
  const CliResult idle = Fight("--seconds 6 --seed 3 --json --input idle");
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(StripWall(plain.out), StripWall(bot.out));
  // Without this, the equality above would also hold if the input option had no effect.
  EXPECT_NE(StripWall(plain.out), StripWall(idle.out));
}

TEST_F(FightCli, ScriptedStickWalksThePlayerAlongTheLine) {
  // Backing away from the arena's enemy along the walled floor.
  const std::string csv = dir.Write("walk.csv", "t,stick_x,stick_y,keys\n0,0,0,\n0.5,-1,0,\n3.5,0,0,\n");
  const std::string trace = (dir.path() / "trace.csv").string();
  const CliResult r = Fight("--seconds 5 --input " + csv + " --trace " + trace);
  ASSERT_EQ(r.code, 0) << r.err;
  std::ifstream in(trace);
  std::string line;
  std::getline(in, line);
  float firstZ = 0, lastZ = 0;
  bool first = true;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    // Guards the read of cells[4], which is pelvis_z in the trace header.
    ASSERT_GE(cells.size(), 5u);
    // Both fighters have a row in each frame; mixing them would compare one fighter's start with
    // the other's end.
    if (cells[1] != "Player") continue;
    const float z = std::stof(cells[4]);
    if (first) firstZ = z, first = false;
    lastZ = z;
  }
  // Backing away lowers z. If no Player row were found, both values would stay 0 and the check
  // would fail.
  EXPECT_GT(firstZ - lastZ, 3.0f);
}

TEST_F(FightCli, LevelsWithoutTwoSidesAreRefusedAtOnce) {
  const struct {
    std::string level;
    std::string reason;
  } cases[] = {
      {"assets/levels/solo.json", "assets/levels/solo.json: it cannot hold a fight"},
      {"assets/levels/demo.json", "and it has no fighter"},
  };
  for (const auto& c : cases) {
    // No duration is given: the refusal has to come from looking at the level, not from a fight
    // that runs out.
    const CliResult r = Fight("--level " + c.level);
    EXPECT_EQ(r.code, 2) << c.level;
    EXPECT_TRUE(r.out.empty()) << c.level;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

TEST_F(FightCli, TextAndJsonTellTheSameFight) {
  // Seed 2 ends with the enemy down: its bar overshoots below zero on the last hit.
  const CliResult text = Fight("--seed 2");
  const CliResult json = Fight("--seed 2 --json");
  ASSERT_EQ(text.code, 0) << text.err;
  const Json j = Json::parse(json.out);
  ASSERT_FALSE(j["winner"].is_null());
  int downed = 0;
  for (const auto& f : j["fighters"]) {
    const std::string name = f["name"];
    const double health = f["health"];
    EXPECT_GE(health, 0.0) << name;
    char expected[160];
    // Builds the text report's line from the JSON values, so both must agree to two decimals. A
    // fighter Enemy tagged Enemy with health 0 gives "  Enemy [Enemy]: health 0.00".
    std::snprintf(expected, sizeof expected, "  %s [%s]: health %.2f", name.c_str(), f["tag"].get<std::string>().c_str(),
                  health);
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;
    if (f["dead"].get<bool>()) {
      ++downed;
      // It lies from the moment it is down until the run ends two seconds later.
      EXPECT_GE(f["lying_seconds"].get<double>(), 2.0 - 1e-6) << name;
    }
    // Every hit line names whose health it shows.
    EXPECT_NE(text.out.find("-> " + name + " on "), std::string::npos) << name;
  }
  EXPECT_EQ(downed, 1);
  std::istringstream lines(text.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" hit: ") == std::string::npos) continue;
    // Cuts out the name between the arrow and " on ". With the arrow at 20 and " on " at 28, it
    // starts at 23 and takes 28 - 20 - 3 = 5 characters, as in "Enemy".
    const std::string target = line.substr(line.find("-> ") + 3, line.find(" on ") - line.find("-> ") - 3);
    EXPECT_NE(line.find(", " + target + " health "), std::string::npos) << line;
  }
}

// Whole fights: the bot against the arena's enemy over twenty seeds.
TEST_F(FightCli, BotFightsOverTwentySeedsEndWithWinnersOnBothSides) {
  const std::vector<CliResult> runs = BotFights("--json");
  int winners = 0;
  std::map<std::string, int> wins;
  for (int seed = 1; seed <= 20; ++seed) {
    const CliResult& r = runs[seed - 1];
    ASSERT_EQ(r.code, 0) << "seed " << seed << ": " << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_TRUE(j["finite"].get<bool>()) << "seed " << seed;
    EXPECT_LE(j["sim_seconds"].get<double>(), 120.0 + 1e-6);
    if (!j["winner"].is_null()) {
      ++winners;
      wins[j["winner"].get<std::string>()]++;
    }
  }
  EXPECT_GE(winners, 18);
  EXPECT_GE(wins["Player"], 3);
  EXPECT_GE(wins["Enemy"], 3);
}

// Watched past the end of the fight (--after), the arena starts over 3 s after
// a lost fight and the bot fights on. A second fight that ends while the run
// still watches is watched too, until its level starts over (a run that ended
// on it 0.1 s after its knock-out showed nothing of how the body came down);
// the level starting over once the first fight's seconds are past ends the run.
TEST_F(FightCli, AFightEndingWhileTheRunWatchesIsWatchedToo) {
  constexpr double kAfter = 12, kFrame = 1.0 / 60;
  const std::vector<CliResult> runs = BotFights("--after 12", 40);
  int laterFightsEnded = 0;
  for (int seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const CliResult& r = runs[seed - 1];
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<double> downs, reloads;
    double end = -1;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      double t = 0;
      if (std::sscanf(line.c_str(), "  t=%lf", &t) == 1) {
        if (line.find(" is down") != std::string::npos) downs.push_back(t);
        if (line.find("level reloaded") != std::string::npos) reloads.push_back(t);
      }
      const size_t after = line.find(" after ");
      if (line.rfind("  result: ", 0) == 0 && after != std::string::npos) end = std::stod(line.substr(after + 7));
    }
    ASSERT_FALSE(downs.empty());
    ASSERT_GT(end, 0);
    const double watched = downs.front() + kAfter;
    for (double down : downs) {
      if (down > watched) continue;
      double until = down + kAfter;  // or the level starting over after it
      for (double reload : reloads)
        if (reload > down) {
          until = std::min(until, reload);
          break;
        }
      EXPECT_GE(end, until - 0.01) << "down at " << down;
      laterFightsEnded += down > downs.front();
    }
    // No fight begun after the first fight's watch is shown.
    for (size_t i = 0; i + 1 < reloads.size(); ++i) EXPECT_LT(reloads[i], watched);
    EXPECT_LE(end, std::max(watched, downs.back() + kAfter) + kFrame);
  }
  // The arena shows it in a few of the forty (3 as the fighters are tuned now).
  EXPECT_GE(laterFightsEnded, 1);
}

}  // namespace
