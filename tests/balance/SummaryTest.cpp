// Statistics of a balance run on hand-made records: intervals, quantiles,
// order independence, sweeps, and the record file format.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "app/CliRunner.h"
#include "app/balance/FightRecord.h"
#include "app/balance/Summary.h"

using namespace balance;

namespace {

// Builds fight records by hand and checks the statistics, the sweep grouping, the refusal of mixed
// records and the record file format without running a fight. The helper gives each record the
// same hits, moves and counts, so an expected total is a multiple of the number of fights. Only
// the seed, winner, length and sweep point vary, and a test changes other fields on the returned
// record.
FightRecord Fight(uint64_t seed, const char* winner, double length, std::optional<SweepPoint> sweep = std::nullopt) {
  FightRecord r;
  r.level = "arena.json";
  r.seed = seed;
  r.sweep = std::move(sweep);
  // Without a winner the outcome keeps its default, which the summary counts as a fight with no
  // winner; a draw has to be set by the caller.
  if (winner) {
    r.outcome = Outcome::Win;
    r.winner = winner;
  }
  r.length = length;
  r.simSeconds = length + 2;
  r.wallSeconds = 0.25;
  const bool playerWon = winner && std::string(winner) == "Player";
  // A side has one knock-out unless it won, so a fight without a winner gives one to both.
  r.fighters = {{"Player", "Player", 3, 2, 1.5, playerWon ? 0 : 1}, {"Enemy", "Enemy", 2, 3, 0.5, playerWon ? 1 : 0}};
  // The list has one hit per side while the counts above say 3 and 2, so totals reveal their
  // source: over 11 fights, hits landed by Player come to 33 from the counts, and hits on Head to
  // 11 from the list.
  r.hits = {{1.0, "Player", "Enemy", "Head", "RightHand"}, {2.0, "Enemy", "Player", "Body", "LeftHand"}};
  r.specialMoves = {{3.0, "Player", "deneme2"}};
  return r;
}

TEST(BalanceStatistics, WilsonIntervalMatchesKnownValues) {
  // With z² about 3.8415, no wins in 10 gives an upper end of 3.8415 / 13.8415 = 0.277533, and 10
  // of 10 mirrors it with 10 / 13.8415 = 0.722467. No trials at all must give the full range 0 to
  // 1, not a division by zero.
  const struct {
    int64_t wins, trials;
    double low, high;
  } cases[] = {
      {0, 10, 0.0, 0.277533}, {5, 10, 0.236593, 0.763407}, {10, 10, 0.722467, 1.0},
      {1, 1, 0.206549, 1.0},  {50, 100, 0.403832, 0.596168}, {0, 0, 0.0, 1.0},
  };
  for (const auto& c : cases) {
    const auto [low, high] = Wilson95(c.wins, c.trials);
    EXPECT_NEAR(low, c.low, 1e-5) << c.wins << "/" << c.trials;
    EXPECT_NEAR(high, c.high, 1e-5) << c.wins << "/" << c.trials;
  }
}

TEST(BalanceStatistics, QuantilesInterpolateBetweenOrderedValues) {
  const std::vector<double> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The position is q times (n - 1), counted from 0. For ten values 0.5 gives 4.5, halfway between
  // 5 and 6; 0.9 gives 8.1, a tenth of the way from 9 to 10.
  EXPECT_DOUBLE_EQ(Quantile(ten, 0.5), 5.5);
  EXPECT_DOUBLE_EQ(Quantile(ten, 0.9), 9.1);
  EXPECT_DOUBLE_EQ(Quantile({4.0}, 0.9), 4.0);
  // No values give 0 instead of reading past the end.
  EXPECT_DOUBLE_EQ(Quantile({}, 0.5), 0.0);
}

TEST(BalanceStatistics, SummaryCountsEverySideAndDoesNotDependOnOrder) {
  std::vector<FightRecord> records;
  for (uint64_t s = 1; s <= 7; ++s) records.push_back(Fight(s, "Player", static_cast<double>(s)));
  for (uint64_t s = 8; s <= 9; ++s) records.push_back(Fight(s, "Enemy", 20));
  FightRecord draw = Fight(10, nullptr, 30);
  draw.outcome = Outcome::Draw;
  records.push_back(draw);
  FightRecord timeout = Fight(11, nullptr, 120);
  timeout.finite = false;
  records.push_back(timeout);

  const Summary s = Summarize(records, 2.0);
  EXPECT_EQ(s.fights, 11);
  EXPECT_EQ(s.draws, 1);
  EXPECT_EQ(s.noWinner, 1);
  EXPECT_EQ(s.sides.at("Player").wins, 7);
  EXPECT_EQ(s.sides.at("Enemy").wins, 2);
  // The rate is taken over all 11 fights, so the draw and the fight without a winner lower it.
  EXPECT_NEAR(s.sides.at("Player").winRate, 7.0 / 11.0, 1e-12);
  EXPECT_EQ(s.sides.at("Player").ci95, Wilson95(7, 11));
  EXPECT_EQ(s.sides.at("Player").hitsLanded, 33);
  // This is a mean per fight; a sum over 11 fights would be 16.5.
  EXPECT_DOUBLE_EQ(s.sides.at("Player").lyingSeconds, 1.5);
  // Player goes down in the two fights Enemy won, in the draw and in the one without a winner.
  EXPECT_EQ(s.sides.at("Player").knockOuts, 4);
  EXPECT_EQ(s.hitsByPart.at("Head"), 11);
  EXPECT_EQ(s.hitsByStriker.at("LeftHand"), 11);
  EXPECT_EQ(s.specialMoves.at("deneme2"), 11);
  EXPECT_EQ(s.nonFinite, std::vector<uint64_t>{11});
  // In order the lengths are 1 to 7, 20, 20, 30 and 120, and the sixth of eleven is 6.
  EXPECT_DOUBLE_EQ(s.lengthMedian, 6.0);
  EXPECT_DOUBLE_EQ(s.fightsPerSecond, 5.5);
  // No wall time given: one core's worth, the fights' own times added up.
  EXPECT_DOUBLE_EQ(Summarize(records, -1).wallSeconds, 11 * 0.25);

  const std::string expected = SummaryJson(SummarizeRun(records, 2.0));
  // A fixed seed makes a failing order come up again on the next run. Comparing the JSON text also
  // catches sums that change in their last digits when added in another order.
  std::mt19937 rng(3);
  for (int i = 0; i < 5; ++i) {
    std::shuffle(records.begin(), records.end(), rng);
    EXPECT_EQ(SummaryJson(SummarizeRun(records, 2.0)), expected);
  }
}

TEST(BalanceStatistics, SweepPointsKeepTheirGivenOrder) {
  std::vector<FightRecord> records;
  const std::vector<std::string> values = {"100", "5", "40"};  // not sorted on purpose
  for (int p = 0; p < 3; ++p)
    for (uint64_t s = 1; s <= 4; ++s)
      records.push_back(Fight(s, p == 1 ? "Player" : "Enemy", 10, SweepPoint{"enemy_damage", values[p], p}));
  // After the reversal the last point's records come first, so the order can only come from the
  // point index and not from first appearance.
  std::reverse(records.begin(), records.end());
  // The list gives wall times per point, by point index, so point 2 gets 0.3.
  const BalanceResult r = SummarizeRun(records, 1.0, {0.1, 0.2, 0.3});
  ASSERT_TRUE(r.sweep);
  EXPECT_EQ(r.sweep->key, "enemy_damage");
  ASSERT_EQ(r.sweep->points.size(), 3u);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(r.sweep->points[p].first, values[p]);
  EXPECT_EQ(r.sweep->points[1].second.sides.at("Player").wins, 4);
  EXPECT_DOUBLE_EQ(r.sweep->points[2].second.wallSeconds, 0.3);
  // Seeds 1 to 4 occur at each of the three points and are not refused as duplicates, because the
  // sweep point tells them apart.
  EXPECT_EQ(r.whole.fights, 12);
}

TEST(BalanceStatistics, RecordsThatCannotBeSummarisedTogetherAreRefused) {
  const struct {
    const char* what;
    std::vector<FightRecord> records;
    const char* message;
  } cases[] = {
      {"same fight twice", {Fight(3, "Player", 1), Fight(3, "Player", 1)}, "seed 3 of arena.json appears more than once"},
      {"two sweep keys",
       {Fight(1, "Player", 1, SweepPoint{"enemy_damage", "5", 0}), Fight(2, "Player", 1, SweepPoint{"boss_damage", "5", 0})},
       "two sweeps"},
      {"sweep and none", {Fight(1, "Player", 1, SweepPoint{"enemy_damage", "5", 0}), Fight(2, "Player", 1)}, "with and without"},
      {"one point two values",
       {Fight(1, "Player", 1, SweepPoint{"enemy_damage", "5", 0}), Fight(2, "Player", 1, SweepPoint{"enemy_damage", "9", 0})},
       "has two values"},
  };
  for (const auto& c : cases) {
    try {
      SummarizeRun(c.records, 1.0);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const RecordError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(BalanceRecords, ALineReadBackIsTheSameRecord) {
  FightRecord r = Fight(42, "Enemy", 12.345678, SweepPoint{"enemy_damage", "100", 1});
  // A setting without a value is not the same as a setting left out, so the empty entry has to
  // survive the round trip.
  r.settings = {{"enemy_damage", "100"}, {"player_damage", std::nullopt}};
  const std::string line = RecordToJsonLine(r);
  // A record file holds one record per line, so a newline inside a record would split it.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const FightRecord back = RecordFromJsonLine(line);
  // Comparing the text covers each field that is written, including the digits of the length.
  EXPECT_EQ(RecordToJsonLine(back), line);
  EXPECT_EQ(back.settings, r.settings);
  ASSERT_TRUE(back.sweep);
  EXPECT_EQ(back.sweep->point, 1);
  EXPECT_EQ(back.hits.size(), 2u);
  EXPECT_EQ(back.hits[1].striker, "LeftHand");
}

TEST(BalanceRecords, BrokenFilesNameFileLineAndReason) {
  cli_test::ScratchDir dir("records");
  const std::string good = RecordToJsonLine(Fight(1, "Player", 3));
  // Line numbers count blank lines too: in the third case an empty line is 1, the good record 2
  // and the array 3. The fourth case is complete but contradicts itself, as a win needs a winner.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {good + "\n{\"level\": 3}\n", ":2: field \"level\" must be a string"},
      {good + "\nnot json\n", ":2: not a JSON object"},
      {"\n" + good + "\n[1, 2]\n", ":3: not a JSON object"},
      {R"({"level":"a","seed":1,"outcome":"win","winner":null,"length":1,"sim_seconds":1,"finite":true,"wall_seconds":0,"fighters":[],"hits":[],"special_moves":[]})",
       ":1: field \"winner\" must name a side"},
      {R"({"level":"a","seed":1,"outcome":"lost","length":1})", ":1: field \"outcome\" must be win, draw or none"},
      {R"({"level":"a","seed":1,"outcome":"none","length":1,"sim_seconds":1,"finite":true,"wall_seconds":0,"fighters":[]})",
       ":1: missing field \"hits\""},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("r.jsonl", c.text);
    try {
      ReadRecordsFile(path);
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const RecordError& e) {
      // The path has to open the message, so that with several files the faulty one is named
      // first.
      EXPECT_EQ(std::string(e.what()).rfind(path, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A file that cannot be opened raises the same error type as a malformed one, so callers need a
  // single handler.
  EXPECT_THROW(ReadRecordsFile((dir.path() / "none.jsonl").string()), RecordError);
}

}  // namespace
