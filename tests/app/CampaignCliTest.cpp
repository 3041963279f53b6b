// `ragbrawl campaign` and `ragbrawl config get`, run as a user would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "CliRunner.h"

using cli_test::CliResult;
using cli_test::ReadJsonLines;
using cli_test::RunProgram;
using cli_test::ScratchDir;
using Json = nlohmann::json;

namespace {

class CampaignCli : public ::testing::Test {
 protected:
  CampaignCli() : dir(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  CliResult Run(const std::string& args) { return RunProgram(args, dir.path() / "stderr.txt"); }
  ScratchDir dir;
};

TEST_F(CampaignCli, EmptyStoreShowsNoAdsAndLogsExactlyTheLevelEvents) {
  const std::string analytics = (dir.path() / "events.jsonl").string();
  const CliResult r = Run("campaign --levels 2 --seed 4 --json --analytics " + analytics);
  ASSERT_EQ(r.code, 0) << r.err;
  const Json j = Json::parse(r.out);
  ASSERT_EQ(j["levels"].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(j["levels"][i]["level"], static_cast<int>(i + 1));
    EXPECT_EQ(j["levels"][i]["result"], "won");
    EXPECT_EQ(j["levels"][i]["ads_shown"], 0);
  }
  // The rating prompt opens once, after level 1, and the bot answers it.
  EXPECT_TRUE(j["levels"][0]["rating_answered"].get<bool>());
  EXPECT_FALSE(j["levels"][1]["rating_answered"].get<bool>());

  const std::set<std::string> levelEvents = {"level_started", "level_completed", "level_failed", "retry_button_tapped"};
  int started = 0, completed = 0;
  for (const Json& e : ReadJsonLines(analytics)) {
    ASSERT_TRUE(e.contains("event")) << e.dump();
    EXPECT_TRUE(levelEvents.count(e["event"].get<std::string>())) << e.dump();
    started += e["event"] == "level_started";
    completed += e["event"] == "level_completed";
  }
  EXPECT_GE(started, 2);
  EXPECT_EQ(completed, 2);
}

// With a short interval only the level rule holds interstitials back: the first
// level's end shows none (the manager counts from the level it started in), every
// later one shows exactly one, each more than "ad_interval" seconds after the last.
TEST_F(CampaignCli, ShortIntervalShowsOneInterstitialPerLevelAfterTheFirst) {
  const std::string settings =
      dir.Write("ads_on.json", R"({"tag": "t", "data": {"keys": ["show_ads", "ad_interval"], "values": ["true", "1"]}})");
  // The interval (1 s) is shorter than any level, so only the level rule and a
  // revival just before a level's end hold an interstitial back, however long
  // the fights of a seed happen to last. How many levels a seed's run completes
  // depends on its fights: seeds are tried until one has two levels due, and
  // the rule is checked on every seed run.
  size_t mostDue = 0;
  for (const int seed : {8, 2, 1, 3, 4, 5}) {
    if (mostDue >= 2) break;
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string analytics = (dir.path() / ("events" + std::to_string(seed) + ".jsonl")).string();
    const CliResult r = Run("campaign --levels 4 --seed " + std::to_string(seed) + " --json --settings " + settings +
                            " --analytics " + analytics);
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<int, int> perLevel, due;
    double lastAd = 0;
    for (const Json& e : ReadJsonLines(analytics)) {
      const double t = e["real_time"];
      if (e["event"] == "rw_ad_completed") lastAd = t;
      // A level after the first that ends more than the interval after the last
      // ad (a rewarded revival just before the end holds it back) shows one.
      if (e["event"] == "level_completed" && e["level"].get<int>() > 1 && t - lastAd > 1.0) due[e["level"].get<int>()] = 1;
      if (e["event"] != "int_ad_impression") continue;
      EXPECT_GT(t - lastAd, 1.0) << e.dump();
      lastAd = t;
      perLevel[e["level"].get<int>()]++;
    }
    EXPECT_EQ(perLevel, due);
    mostDue = std::max(mostDue, due.size());
  }
  EXPECT_GE(mostDue, 2u);
}

// The default ad rules over a run of levels, as the analytics a player's run sends
// show them: interstitials do come, never two in one level, never sooner than
// "ad_interval" (30 s of real time) after the last interstitial or finished
// rewarded video, whichever level that was in, and each counts for the level
// that was just completed.
TEST_F(CampaignCli, DefaultAdRulesShowInterstitialsAcrossLevels) {
  const std::string settings =
      dir.Write("ads_on.json", R"({"tag": "t", "data": {"keys": ["show_ads"], "values": ["true"]}})");
  // Whether a campaign lasts long enough between rewarded revivals for an
  // interstitial to be due depends on how its fights go (a run with many
  // revivals may, by the same rules, show none); the rules below hold for every
  // seed, and two seeds in which interstitials come are checked.
  int seedsWithInterstitials = 0;
  for (const int seed : {7, 10, 2, 8, 11, 12, 1, 3, 4, 5, 6}) {
    if (seedsWithInterstitials == 2) break;
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string analytics = (dir.path() / ("events" + std::to_string(seed) + ".jsonl")).string();
    const CliResult r = Run("campaign --levels 6 --seed " + std::to_string(seed) + " --json --settings " + settings +
                            " --analytics " + analytics);
    ASSERT_EQ(r.code, 0) << r.err;
    const Json report = Json::parse(r.out);
    ASSERT_EQ(report["levels"].size(), 6u);
    for (const Json& level : report["levels"]) EXPECT_EQ(level["result"], "won") << level.dump();

    std::map<int, int> perLevel;
    int impressions = 0, completedLevel = 0;
    double lastAd = 0;  // the app starts with a clean slate
    for (const Json& e : ReadJsonLines(analytics)) {
      const std::string name = e["event"];
      const double t = e["real_time"];
      if (name == "level_completed") completedLevel = e["level"];
      if (name == "rw_ad_completed") lastAd = t;
      if (name != "int_ad_impression") continue;
      ++impressions;
      EXPECT_GT(t - lastAd, 30.0) << e.dump();
      EXPECT_EQ(e["level"], completedLevel) << e.dump();
      perLevel[e["level"].get<int>()]++;
      lastAd = t;
    }
    seedsWithInterstitials += impressions > 0;
    for (const auto& [level, n] : perLevel) EXPECT_EQ(n, 1) << "level " << level;
    // The campaign's own count agrees with what analytics heard.
    int64_t shown = 0;
    for (const Json& level : report["levels"]) shown += level["ads_shown"].get<int64_t>();
    int rewarded = 0;
    for (const Json& e : ReadJsonLines(analytics)) rewarded += e["event"] == "rw_ad_impression";
    EXPECT_EQ(shown, impressions + rewarded);
  }
  EXPECT_EQ(seedsWithInterstitials, 2);
}

TEST_F(CampaignCli, SameSeedPlaysTheSameCampaign) {
  const CliResult a = Run("campaign --levels 2 --seed 9 --json");
  const CliResult b = Run("campaign --levels 2 --seed 9 --json");
  ASSERT_EQ(a.code, 0) << a.err;
  Json ja = Json::parse(a.out), jb = Json::parse(b.out);
  ja.erase("wall_seconds");
  jb.erase("wall_seconds");
  EXPECT_EQ(ja, jb);
}

TEST_F(CampaignCli, BadOptionsExitTwo) {
  for (const std::string args : {"campaign", "campaign --levels 0", "campaign --levels x", "campaign --levels 1 --bogus",
                                 "campaign --levels 1 --ads /nonexistent/ads.json"}) {
    const CliResult r = Run(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.err.find("ragbrawl campaign:"), std::string::npos) << args << ": " << r.err;
  }
}

TEST_F(CampaignCli, StoppingEarlyExitsNonZeroAfterTheReport) {
  const CliResult r = Run("campaign --levels 3 --level-seconds 2 --json");
  EXPECT_EQ(r.code, 1) << r.err;
  const Json j = Json::parse(r.out);  // the report of what was played still comes
  ASSERT_EQ(j["levels"].size(), 1u);
  EXPECT_EQ(j["levels"][0]["result"], "unfinished");
  EXPECT_EQ(r.err, "ragbrawl campaign: stopped at level 1 of 3: not won within 2 s of game time\n");
}

TEST_F(CampaignCli, LevelsThatCannotBeWonAreRefusedAtOnce) {
  const CliResult r = Run("campaign --levels 2 --level assets/levels/solo.json");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("solo.json: it cannot hold a fight"), std::string::npos) << r.err;
}

TEST_F(CampaignCli, ConfigGetAnswersWhatTheTypedGetterReturns) {
  const std::string settings = dir.Write(
      "settings.json", R"({"tag": "t", "data": {"keys": ["a", "b", "c", "big"], "values": [" -7 ", "1,000.5", "TRUE", "2147483648"]}})");
  const struct {
    std::string args;
    std::string out;
  } cases[] = {
      {"--key a --type int --default 0", "-7"},
      {"--key b --type double --default 0", "1000.5"},
      {"--key c --type bool --default false", "true"},
      {"--key big --type int --default 5", "5"},
      {"--key big --type long --default 5", "2147483648"},
      {"--key missing --type string --default hello", "hello"},
  };
  for (const auto& c : cases) {
    const CliResult r = Run("config get --settings " + settings + " " + c.args);
    EXPECT_EQ(r.code, 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, c.out + "\n") << c.args;
  }
  EXPECT_EQ(Run("config get --settings " + settings + " --key a --type int").code, 2);
}

TEST_F(CampaignCli, ConfigSaysWhenAStoredTextIsNotOfTheType) {
  const std::string settings =
      dir.Write("settings.json", R"({"tag": "t", "data": {"keys": ["speed", "name"], "values": ["fast", "Bob"]}})");
  const CliResult r = Run("config get --settings " + settings + " --key speed --type float --default 2.5");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "2.5\n");  // still what the getter answers
  EXPECT_EQ(r.err, "ragbrawl config get: warning: speed holds 'fast', which is not a float value; the getter answers the default\n");
  // A missing key is the ordinary case of the default: nothing to say.
  const CliResult missing = Run("config get --settings " + settings + " --key other --type float --default 2.5");
  EXPECT_EQ(missing.out, "2.5\n");
  EXPECT_TRUE(missing.err.empty()) << missing.err;
}

TEST_F(CampaignCli, ConfigListPrintsTheStoredKeysAndValues) {
  const std::string settings = dir.Write(
      "settings.json", R"({"tag": "t", "data": {"keys": ["b", "a", "empty"], "values": ["2", " one ", null]}})");
  const CliResult r = Run("config list --settings=" + settings);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "a =  one \nb = 2\nempty (no value)\n");
}

TEST_F(CampaignCli, ConfigRefusesAMissingFileWithOneLine) {
  for (const std::string sub : {"get --key a --type int --default 1", "list"}) {
    const CliResult r = Run("config " + sub + " --settings " + (dir.path() / "none.json").string());
    EXPECT_EQ(r.code, 2) << sub;
    EXPECT_TRUE(r.out.empty()) << sub;
    EXPECT_NE(r.err.find("none.json: cannot be opened"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

}  // namespace
