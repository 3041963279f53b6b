// `ragbrawl balance` run as a designer would: the same fights whatever the
// number of workers, shards that merge into the whole, a damage sweep that
// moves the win rate, records, CSV, plots and clear errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

#include "app/CliRunner.h"

using cli_test::CliResult;
using cli_test::RunProgram;
using cli_test::ScratchDir;
using Json = nlohmann::json;

namespace {

// Runs the balance command as a separate program and checks what it leaves behind: the JSON or
// text summary, the record lines, the CSV, the plots and the error line. Most tests run the
// command in two or more ways that must agree, or compare totals in the summary with totals
// counted again from the records. Timing figures are stripped before such comparisons, as they
// change from run to run. Files go to a scratch directory belonging to the test, so paths are
// built through the fixture.
class BalanceCli : public ::testing::Test {
 protected:
  BalanceCli() : dir(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  CliResult Balance(const std::string& args) { return RunProgram("balance " + args, dir.path() / "stderr.txt"); }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
  ScratchDir dir;
};

// Wall-clock figures are the only fields that may differ between two runs.
Json WithoutWallTime(Json j) {
  // The argument is a copy, so the caller's document keeps its timings. The recursion is needed
  // because a sweep nests a full summary, with timings of its own, under each point.
  if (j.is_object()) {
    j.erase("wall_seconds");
    j.erase("fights_per_second");
    for (auto& [k, v] : j.items()) v = WithoutWallTime(v);
  } else if (j.is_array()) {
    for (auto& v : j) v = WithoutWallTime(v);
  }
  return j;
}

// Expects one JSON document per line, and a line that does not parse throws. A file that cannot be
// opened gives an empty list, so callers check the size as well.
std::vector<Json> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<Json> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(Json::parse(line));
  return lines;
}

// A vector argument binds to this overload directly rather than being converted to a JSON array,
// so record lists can be compared element by element.
std::vector<Json> WithoutWallTime(const std::vector<Json>& lines) {
  std::vector<Json> out;
  for (const auto& l : lines) out.push_back(WithoutWallTime(l));
  return out;
}

TEST_F(BalanceCli, FortyFightsGiveTheSameSummaryAndRecordsOnOneOrEightWorkers) {
  const CliResult one = Balance("--fights 40 --jobs 1 --json --records " + Path("one.jsonl"));
  const CliResult eight = Balance("--fights 40 --jobs 8 --json --records " + Path("eight.jsonl"));
  ASSERT_EQ(one.code, 0) << one.err;
  ASSERT_EQ(eight.code, 0) << eight.err;
  EXPECT_TRUE(one.err.empty()) << "stderr is not a terminal: nothing but errors\n" << one.err;
  const Json a = Json::parse(one.out), b = Json::parse(eight.out);
  EXPECT_EQ(WithoutWallTime(a), WithoutWallTime(b));
  const auto ra = ReadLines(Path("one.jsonl")), rb = ReadLines(Path("eight.jsonl"));
  // Two empty lists would compare equal below, so the count is settled first.
  ASSERT_EQ(ra.size(), 40u);
  EXPECT_EQ(WithoutWallTime(ra), WithoutWallTime(rb));

  // The summary has every field, and the parts add up as fights do.
  for (const char* key : {"fights", "no_winner", "draws", "sides", "length", "hits_by_part", "hits_by_striker",
                          "special_moves", "lying_seconds", "non_finite", "wall_seconds", "fights_per_second"})
    EXPECT_TRUE(a.contains(key)) << key;
  EXPECT_EQ(a["fights"], 40);
  // An empty array means that no fight was reported as having gone non-finite.
  EXPECT_EQ(a["non_finite"], Json::array());
  int64_t wins = 0, landed = 0;
  for (const char* side : {"Player", "Enemy"}) {
    const Json& s = a["sides"][side];
    wins += s["wins"].get<int64_t>();
    landed += s["hits_landed"].get<int64_t>();
    // The win rate must lie inside its own interval, ends included, as at 0 or all wins the rate
    // touches one end.
    EXPECT_LE(s["ci95"][0].get<double>(), s["win_rate"].get<double>());
    EXPECT_GE(s["ci95"][1].get<double>(), s["win_rate"].get<double>());
    EXPECT_GT(s["hits_landed"].get<int64_t>(), 0) << side << " never landed a hit in 40 fights";
  }
  // A fight ends in exactly one way, so wins of both sides, draws and fights without a winner add
  // up to the 40 played.
  EXPECT_EQ(wins + a["draws"].get<int64_t>() + a["no_winner"].get<int64_t>(), 40);
  int64_t byPart = 0, byStriker = 0;
  for (const auto& [k, v] : a["hits_by_part"].items()) byPart += v.get<int64_t>();
  for (const auto& [k, v] : a["hits_by_striker"].items()) byStriker += v.get<int64_t>();
  // A landed hit has one part and one striker, so each breakdown must add up to the hits landed by
  // the two sides together.
  EXPECT_EQ(byPart, landed);
  EXPECT_EQ(byStriker, landed);
  const Json& len = a["length"];
  EXPECT_GT(len["mean"].get<double>(), 0.5);
  EXPECT_LE(len["median"].get<double>(), len["p90"].get<double>());
  EXPECT_LE(len["p90"].get<double>(), 120.0);

  // Every record carries the seed, the outcome and every landed hit in order.
  std::set<uint64_t> seeds;
  // Hits are counted again from the records, so the summary's total is checked against a second
  // source.
  int64_t recordHits = 0;
  for (const Json& r : ra) {
    seeds.insert(r["seed"].get<uint64_t>());
    double last = 0;
    for (const Json& h : r["hits"]) {
      for (const char* k : {"attacker", "target", "part", "striker"}) EXPECT_FALSE(h[k].get<std::string>().empty()) << k;
      EXPECT_NE(h["attacker"], h["target"]);
      // Equal times are allowed, as two hits can land in the same step.
      EXPECT_GE(h["t"].get<double>(), last);
      last = h["t"].get<double>();
      ++recordHits;
    }
    if (r["outcome"] == "win") {
      // The loser went down at least once.
      int downs = 0;
      for (const Json& f : r["fighters"])
        if (f["tag"] != r["winner"]) downs += f["knock_outs"].get<int>();
      EXPECT_GE(downs, 1) << "seed " << r["seed"];
    }
  }
  // The set drops repeats, so 40 entries mean that no seed was fought twice. It is ordered, so its
  // first entry is the lowest seed, which is 1 when --seed-from is not given.
  EXPECT_EQ(seeds.size(), 40u);
  EXPECT_EQ(*seeds.begin(), 1u);
  EXPECT_EQ(recordHits, landed);

  // The bot draws gestures now and then: forty fights include special moves, and
  // the summary counts what the records list.
  int64_t moves = 0, recordMoves = 0;
  for (const auto& [k, v] : a["special_moves"].items()) moves += v.get<int64_t>();
  for (const Json& r : ra) recordMoves += static_cast<int64_t>(r["special_moves"].size());
  EXPECT_GT(moves, 0);
  EXPECT_EQ(moves, recordMoves);
}

TEST_F(BalanceCli, TwoShardsMergedGiveTheSummaryOfTheWhole) {
  const CliResult whole = Balance("--fights 30 --seed-from 5 --jobs 4 --json --records " + Path("whole.jsonl"));
  const CliResult s1 = Balance("--fights 30 --seed-from 5 --jobs 4 --shard 1/2 --records " + Path("s1.jsonl"));
  // The second shard spells its options as --name=value, so both spellings are covered and must
  // select the same run.
  const CliResult s2 = Balance("--fights=30 --seed-from=5 --jobs=4 --shard=2/2 --records=" + Path("s2.jsonl"));
  ASSERT_EQ(whole.code, 0) << whole.err;
  ASSERT_EQ(s1.code, 0) << s1.err;
  ASSERT_EQ(s2.code, 0) << s2.err;
  const auto l1 = ReadLines(Path("s1.jsonl")), l2 = ReadLines(Path("s2.jsonl"));
  EXPECT_EQ(l1.size(), 15u);
  EXPECT_EQ(l2.size(), 15u);
  // Thirty fights from seed 5 use seeds 5 to 34. Two shards take 15 each in seed order: 5 to 19,
  // then 20 to 34.
  EXPECT_EQ(l1.front()["seed"], 5);
  EXPECT_EQ(l2.front()["seed"], 20);
  EXPECT_EQ(l2.back()["seed"], 34);

  // Shards given in either order; the merge knows no wall time of its own.
  const CliResult merged = Balance("merge " + Path("s2.jsonl") + " " + Path("s1.jsonl") + " --json");
  ASSERT_EQ(merged.code, 0) << merged.err;
  EXPECT_EQ(WithoutWallTime(Json::parse(merged.out)), WithoutWallTime(Json::parse(whole.out)));
  // Merging a single complete file must reproduce the summary the run itself printed, which shows
  // that the records alone hold enough to rebuild it.
  const CliResult self = Balance("merge " + Path("whole.jsonl") + " --json");
  EXPECT_EQ(WithoutWallTime(Json::parse(self.out)), WithoutWallTime(Json::parse(whole.out)));

  // Merging a shard twice would count its fights twice.
  const CliResult twice = Balance("merge " + Path("s1.jsonl") + " " + Path("s1.jsonl"));
  EXPECT_EQ(twice.code, 2);
  // The first shard starts at seed 5, so that is the first fight found twice.
  EXPECT_NE(twice.err.find("seed 5 of"), std::string::npos) << twice.err;
  EXPECT_NE(twice.err.find("appears more than once"), std::string::npos) << twice.err;
}

TEST_F(BalanceCli, EnemyDamageSweepMovesTheWinRateTowardTheEnemy) {
  const CliResult r = Balance("--fights 16 --jobs 4 --sweep enemy_damage=5,100 --json --records " + Path("r.jsonl") +
                              " --csv " + Path("s.csv") + " --plot " + Path("p.png"));
  ASSERT_EQ(r.code, 0) << r.err;
  const Json j = Json::parse(r.out);
  // Sixteen fights are played for each of the two values, so the whole run has 32.
  EXPECT_EQ(j["fights"], 32);
  ASSERT_EQ(j["sweep"]["key"], "enemy_damage");
  const Json& points = j["sweep"]["points"];
  ASSERT_EQ(points.size(), 2u);
  // Values stay strings, exactly as typed on the command line, and the points keep the order given
  // there.
  EXPECT_EQ(points[0]["value"], "5");
  EXPECT_EQ(points[1]["value"], "100");
  const double low = points[0]["sides"]["Enemy"]["win_rate"], high = points[1]["sides"]["Enemy"]["win_rate"];
  EXPECT_GT(high, low) << "enemy win rate at 5: " << low << ", at 100: " << high;
  // At one hit to kill, the intervals do not even overlap.
  EXPECT_GT(points[1]["sides"]["Enemy"]["ci95"][0].get<double>(), points[0]["sides"]["Enemy"]["ci95"][1].get<double>());
  for (const auto& p : points) EXPECT_EQ(p["fights"], 16);

  // Each record names the value it was fought with.
  for (const Json& rec : ReadLines(Path("r.jsonl"))) {
    // The swept value must also appear among the settings, otherwise the record would name a value
    // that the fight was not played with.
    EXPECT_EQ(rec["settings"]["enemy_damage"], rec["sweep"]["value"]);
  }
  std::ifstream csv(Path("s.csv"));
  std::string header, row1, row2, extra;
  std::getline(csv, header);
  std::getline(csv, row1);
  std::getline(csv, row2);
  // A third row would mean something other than one row per sweep value.
  EXPECT_FALSE(std::getline(csv, extra));
  // rfind with position 0 can match only at the very start, so this is a starts-with test.
  EXPECT_EQ(header.rfind("key,value,fights,", 0), 0u) << header;
  EXPECT_NE(header.find("Enemy_win_rate"), std::string::npos) << header;
  EXPECT_EQ(row1.rfind("enemy_damage,5,16,", 0), 0u) << row1;
  EXPECT_EQ(row2.rfind("enemy_damage,100,16,", 0), 0u) << row2;
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A PNG opens with an 8-byte signature, then the IHDR chunk: 4 bytes of length, 4 of type, 4 of
  // width and 4 of height. That puts the width at offset 16 and the height at 20, and 24 bytes are
  // enough.
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // A missing file or one shorter than 24 bytes leaves the stream failed, and the size {0, 0} then
  // fails the caller's width check.
  if (!in || !std::equal(sig, sig + 8, h)) return {0, 0};
  // PNG integers are big-endian. The casts come before the shifts so that a high byte is not
  // shifted into the sign bit of an int. A width of 1000 is stored as 00 00 03 E8: 3 << 8 is 768,
  // plus 232 gives 1000.
  auto be = [&](int o) { return uint32_t(h[o]) << 24 | uint32_t(h[o + 1]) << 16 | uint32_t(h[o + 2]) << 8 | h[o + 3]; };
  return {be(16), be(20)};
}

TEST_F(BalanceCli, PlotsHoldTheWinRatesOnlyWithASweep) {
  const CliResult sweep = Balance("--fights 4 --jobs 4 --sweep player_damage=10,50,90 --plot " + Path("sweep.png"));
  const CliResult plain = Balance("--fights 4 --jobs 4 --plot " + Path("plain.png"));
  ASSERT_EQ(sweep.code, 0) << sweep.err;
  ASSERT_EQ(plain.code, 0) << plain.err;
  const auto [sw, sh] = PngSize(Path("sweep.png"));
  const auto [pw, ph] = PngSize(Path("plain.png"));
  EXPECT_EQ(sw, 1000u);
  EXPECT_EQ(pw, 1000u);
  EXPECT_GT(sh, ph) << "the sweep plot has the win-rate chart above the histogram";
  // A correct header alone would satisfy the size checks above, so the file must also hold a fair
  // amount of image data.
  EXPECT_GT(std::filesystem::file_size(Path("plain.png")), 5000u);
}

TEST_F(BalanceCli, TextSummaryNamesEveryFigure) {
  const CliResult r = Balance("--fights 3 --jobs 3 --set enemy_damage=40");
  ASSERT_EQ(r.code, 0) << r.err;
  // Only labels are looked for, apart from the fight count and the zero non-finite runs, because
  // the other figures depend on how the fights go.
  for (const char* text : {"3 fights:", "Player:", "Enemy:", "95 % interval", "length: mean", "median",
                           "90th percentile", "hits by part:", "hits by striker:", "special moves:", "lying",
                           "knock-outs", "non-finite runs: 0", "fights per second"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

TEST_F(BalanceCli, ProgressBarShowsOnATerminalOnly) {
  // `script` gives the program a terminal; its output is what the terminal saw.
  // The line stays away during a run's first second, so this run takes longer.
  const std::string log = Path("tty.txt");
  // With -e, script returns the exit status of the command it ran, so the check below covers the
  // balance run itself and not just the wrapper; -q leaves out script's own messages.
  const std::string cmd = "script -qec '" + cli_test::ProgramPath() + " balance --fights 16 --jobs 2' " + log +
                          " > /dev/null 2>&1";
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) here";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("balance: "), std::string::npos) << ss.str();
  // The number before the slash depends on when the bar was drawn, so the match starts at the
  // slash.
  EXPECT_NE(ss.str().find("/16 fights, "), std::string::npos) << ss.str();
  EXPECT_NE(ss.str().find("fights/s"), std::string::npos) << ss.str();
  EXPECT_NE(ss.str().find("left"), std::string::npos) << ss.str();
}

TEST_F(BalanceCli, BadOptionsGiveOneLineAndExitCodeTwo) {
  // An empty object is valid JSON, so the complaint is about the first missing field and not about
  // syntax.
  const std::string badRecords = dir.Write("bad.jsonl", "{}\n");
  // The cases cover unreadable numbers, values outside their range, wrong setting types, repeated
  // options and missing files. Two fights split over three shards must leave a shard empty, and
  // the first one is refused instead of finishing with nothing to report.
  const struct {
    std::string args;
    std::string expected;
  } cases[] = {
      {"--fights 0", "--fights 0 is below the minimum of 1"},
      {"--fights ten", "--fights ten is not a number"},
      {"--jobs", "--jobs needs a value"},
      {"--set enemy_damage", "--set needs KEY=VALUE"},
      {"--set enemy_damge=5", "unknown remote key 'enemy_damge'"},
      {"--set enemy_damage=lots", "'enemy_damage' holds a whole number, got 'lots'"},
      {"--set show_ads=1", "'show_ads' holds true or false, got '1'"},
      {"--sweep enemy_damage=5,,9", "empty value"},
      {"--sweep enemy_damage=5,5", "value '5' is given twice"},
      {"--sweep enemy_damage=5 --sweep boss_damage=5", "--sweep can be given once"},
      {"--shard 3/2", "--shard I must be between 1 and 2"},
      {"--shard 1", "--shard needs I/N"},
      {"--fights 2 --shard 1/3", "has no fights"},
      {"--level " + Path("missing.json"), "missing.json: cannot open file"},
      {"--settings " + Path("none.json"), "none.json: cannot open file"},
      {"--frobnicate", "unknown option '--frobnicate'"},
      {"merge", "merge needs at least one records file"},
      {"merge " + badRecords, "bad.jsonl:1: missing field \"level\""},
      {"merge " + Path("none.jsonl"), "none.jsonl: cannot open file"},
  };
  for (const auto& c : cases) {
    const CliResult r = Balance(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    // The prefix must open the output, and together with the single newline below this makes the
    // error one line that names the command.
    EXPECT_EQ(r.err.rfind("ragbrawl balance: ", 0), 0u) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << "\n" << r.err;
    // Nothing may reach stdout on failure, so a caller reading a summary from there never gets
    // half of one.
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
  const CliResult help = Balance("--help");
  // Asking for help is a success: exit code 0, with the text on stdout.
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: ragbrawl balance"), std::string::npos);
}

TEST_F(BalanceCli, ABrokenLevelStopsTheRunWithTheLoadersMessage) {
  // The document is valid JSON with an unknown component type, so the failure comes from loading
  // the level and not from parsing.
  const std::string level =
      dir.Write("broken.json", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchThing"}]}]})");
  const CliResult r = Balance("--fights 4 --jobs 2 --level " + level + " --records " + Path("r.jsonl"));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("unknown component 'NoSuchThing'"), std::string::npos) << r.err;
  // Leftover records could be mistaken for a complete run and be merged later.
  EXPECT_FALSE(std::filesystem::exists(Path("r.jsonl"))) << "no records of a run that did not finish";
}

}  // namespace
