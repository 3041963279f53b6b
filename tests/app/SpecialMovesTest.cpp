// Special moves in every fight level, as a player meets them: the bot draws the
// level's gestures on the stick, the level's detector recognises them and its
// machine starts the player's special moves; the fight report lists them with
// the hits that landed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>

#include "CliRunner.h"

namespace {

using cli_test::CliResult;
using cli_test::RunProgram;
using cli_test::ScratchDir;
using Json = nlohmann::json;

class SpecialMoves : public ::testing::TestWithParam<const char*> {};

TEST_P(SpecialMoves, BotFightsIncludeThePlayersSpecialMovesAndTheReportListsThemWithTheHits) {
  ScratchDir dir(std::string("special-moves-") + GetParam());
  const std::set<std::string> moves = {"deneme1", "deneme2", "deneme3", "deneme4", "deneme6", "deneme7"};
  std::set<std::string> seenMoves;
  for (const int seed : {1, 2, 3}) {
    SCOPED_TRACE(std::string(GetParam()) + " seed " + std::to_string(seed));
    const CliResult r = RunProgram("fight --input bot --json --seed " + std::to_string(seed) + " --level " +
                                       std::string(RAGBRAWL_ASSET_DIR) + "/levels/" + GetParam(),
                                   dir.path() / "stderr.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json j = Json::parse(r.out);
    const double end = j["sim_seconds"];

    int playerMoves = 0;
    double last = 0;
    for (const Json& m : j["special_moves"]) {
      EXPECT_TRUE(moves.count(m["move"].get<std::string>())) << m.dump();
      EXPECT_GE(m["t"].get<double>(), last) << m.dump();
      EXPECT_LE(m["t"].get<double>(), end) << m.dump();
      last = m["t"];
      if (m["fighter"] == "Player") {
        ++playerMoves;
        seenMoves.insert(m["move"].get<std::string>());
      }
    }
    EXPECT_GE(playerMoves, 1) << "the player's gestures started no special move";

    // The hit list agrees with the fighters' counts, and each target's health only falls.
    std::map<std::string, int> landed, taken;
    std::map<std::string, double> health;
    std::set<std::string> names;
    for (const Json& f : j["fighters"]) names.insert(f["name"].get<std::string>());
    last = 0;
    for (const Json& h : j["hits"]) {
      const std::string attacker = h["attacker"], target = h["target"];
      EXPECT_TRUE(names.count(attacker) && names.count(target)) << h.dump();
      EXPECT_NE(attacker, target) << h.dump();
      EXPECT_FALSE(h["part"].get<std::string>().empty()) << h.dump();
      EXPECT_FALSE(h["striker"].get<std::string>().empty()) << h.dump();
      EXPECT_GE(h["t"].get<double>(), last) << h.dump();
      last = h["t"];
      ASSERT_TRUE(h["health"].is_number()) << h.dump();
      const double left = h["health"];
      EXPECT_GE(left, 0.0);
      if (health.count(target)) {
        EXPECT_LE(left, health[target]) << h.dump();
      }
      health[target] = left;
      ++landed[attacker];
      ++taken[target];
    }
    EXPECT_FALSE(j["hits"].empty());
    for (const Json& f : j["fighters"]) {
      EXPECT_EQ(f["hits_landed"], landed[f["name"]]) << f.dump();
      EXPECT_EQ(f["hits_taken"], taken[f["name"]]) << f.dump();
    }
  }
  // Over a few fights the bot's gestures reach more than one kind of move.
  EXPECT_GE(seenMoves.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(FightLevels, SpecialMoves, ::testing::Values("arena.json", "boss.json", "weapons.json"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
