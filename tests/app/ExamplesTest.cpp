// The sample files under assets/examples/ do what the documents under docs/
// say they do, and each sample is in step with what the program writes today.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "CliRunner.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Absolute or relative as the build sets RAGBRAWL_ASSET_DIR; the last test walks this same folder,
// so a file added here has to be mentioned in the docs too.
const fs::path kExamples = fs::path(RAGBRAWL_ASSET_DIR) / "examples";

// The result goes into argument strings without quotes, unlike the gesture name further down,
// which holds spaces.
std::string Example(const std::string& name) { return (kExamples / name).string(); }

// Parses each line on its own and skips blank ones. A file that cannot be opened gives an empty
// vector, not an error, so callers check the size before they index. A malformed line throws from
// the parser and fails the test.
std::vector<Json> ReadJsonLines(const fs::path& p) {
  std::vector<Json> lines;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(Json::parse(line));
  return lines;
}

// Takes the top-level keys only, without values or nested keys. The set makes the order
// irrelevant: {"t": 0, "event": "x"} gives {"event", "t"}.
std::set<std::string> Keys(const Json& j) {
  std::set<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.insert(k);
  return keys;
}

class Examples : public ::testing::Test {
 protected:
  // GoogleTest builds the fixture while its test is current, so the test info is not null here and
  // its name can label the folder.
  Examples() : dir(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  // Every run in a test names the same stderr.txt, so runs have to follow one another.
  cli_test::CliResult Run(const std::string& args) { return cli_test::RunProgram(args, dir.path() / "stderr.txt"); }
  cli_test::ScratchDir dir;
};

TEST_F(Examples, DuelLevelHoldsAFightThatTheScriptedPlayerLandsHitsIn) {
  const auto bot = Run("fight --level " + Example("duel.json") + " --json");
  ASSERT_EQ(bot.code, 0) << bot.err;
  const Json b = Json::parse(bot.out);
  EXPECT_TRUE(b["finite"].get<bool>());
  // This has to stop the test: indexing a const Json array past its end is undefined behaviour.
  ASSERT_EQ(b["fighters"].size(), 2u);
  EXPECT_GT(b["fighters"][0]["hits_landed"].get<int>(), 0);

  const auto scripted =
      Run("fight --level " + Example("duel.json") + " --input " + Example("input-script.csv") + " --seconds 10 --json");
  ASSERT_EQ(scripted.code, 0) << scripted.err;
  const Json s = Json::parse(scripted.out);
  EXPECT_EQ(s["fighters"][0]["name"], "Player");
  EXPECT_GE(s["fighters"][0]["hits_landed"].get<int>(), 1) << scripted.out;
}

TEST_F(Examples, StickTraceIsAQuarterCircleForward) {
  const std::string gestures = std::string(RAGBRAWL_ASSET_DIR) + "/gestures/fighting.json";
  const auto detect = Run("gestures detect --gestures " + gestures + " --trace " + Example("stick-trace.csv"));
  ASSERT_EQ(detect.code, 0) << detect.err;
  // Compares the whole output, so a second detection in the trace would fail as well.
  EXPECT_EQ(detect.out, "t=1.300 Quarter Circle Forward\n");
  const auto practice = Run("gestures practice --gestures " + gestures + " --trace " + Example("stick-trace.csv") +
                            " --gesture 'Quarter Circle Forward'");
  ASSERT_EQ(practice.code, 0) << practice.err;
  // Only this event is looked for, since practice also prints others, such as the start of a
  // gesture.
  EXPECT_NE(practice.out.find("completed Quarter Circle Forward"), std::string::npos) << practice.out;
}

TEST_F(Examples, SettingsAdsAndAnalyticsSamplesMatchARealCampaign) {
  const auto list = Run("config list --settings " + Example("settings.json"));
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("show_ads = true\n"), std::string::npos) << list.out;
  EXPECT_TRUE(list.err.empty()) << list.err;

  const std::string events = (dir.path() / "events.jsonl").string();
  const auto campaign = Run("campaign --levels 1 --settings " + Example("settings.json") + " --ads " +
                            Example("ads.json") + " --analytics " + events + " --json");
  // Any other code is accepted, so the test does not depend on how the campaign ends.
  ASSERT_NE(campaign.code, 2) << campaign.err;  // the sample files were taken
  const std::vector<Json> written = ReadJsonLines(events);
  const std::vector<Json> sample = ReadJsonLines(kExamples / "analytics.jsonl");
  ASSERT_FALSE(written.empty());
  ASSERT_FALSE(sample.empty());
  // The sample shows the lines as the program writes them: the same keys, and
  // only the documented ones.
  const std::set<std::string> documented = {"real_time", "event", "level", "params", "custom_data",
                                            "amount", "final_amount", "source", "attribution"};
  EXPECT_EQ(written[0]["event"], "level_started");
  // Key sets are compared for the first line alone, where both files hold the same event; later
  // lines may hold different events and are checked only against the documented names.
  EXPECT_EQ(Keys(written[0]), Keys(sample[0]));
  for (const auto* lines : {&written, &sample})
    for (const Json& line : *lines)
      for (const auto& key : Keys(line)) EXPECT_TRUE(documented.count(key)) << key << " in " << line.dump();
}

TEST_F(Examples, PoseTraceSampleHasTheShapeTheProgramWrites) {
  const std::vector<Json> sample = ReadJsonLines(kExamples / "poses.jsonl");
  ASSERT_GE(sample.size(), 2u);
  const std::string fresh = (dir.path() / "poses.jsonl").string();
  // At 60 frames a second, 0.05 s makes about 3 lines. The sample must have as many, so this
  // duration and the sample have to change together.
  const auto fight = Run("fight --seconds 0.05 --poses " + fresh);
  ASSERT_EQ(fight.code, 0) << fight.err;
  const std::vector<Json> written = ReadJsonLines(fresh);
  ASSERT_EQ(written.size(), sample.size());
  for (std::size_t i = 0; i < sample.size(); ++i) {
    // Lines are compared by position because the first one carries keys, such as the joints, that
    // later ones lack.
    EXPECT_EQ(Keys(written[i]), Keys(sample[i])) << "line " << i + 1;
    ASSERT_FALSE(sample[i]["bodies"].empty());
    for (const auto& body : sample[i]["bodies"])
      for (const char* key : {"name", "p", "q", "shape", "size", "center"}) EXPECT_TRUE(body.contains(key)) << key;
    EXPECT_EQ(Keys(written[i]["bodies"][0]), Keys(sample[i]["bodies"][0]));
  }
  const auto measure = Run("poses measure " + Example("poses.jsonl"));
  EXPECT_EQ(measure.code, 0) << measure.err;
}

TEST_F(Examples, RecordingReplaysTheRunItWasMadeFrom) {
  // The sample was recorded from the duel with the sample input script for 8 s;
  // replayed, it tells that same fight (the level is rebuilt from the copy the
  // recording holds, and only wall_seconds may differ).
  const auto replay = Run("fight --replay " + Example("recording.jsonl") + " --json");
  ASSERT_EQ(replay.code, 0) << replay.err;
  const auto fresh = Run("fight --level assets/examples/duel.json --input assets/examples/input-script.csv --seconds 8 --json");
  ASSERT_EQ(fresh.code, 0) << fresh.err;
  // The reports are compared whole, including the level field.
  Json a = Json::parse(replay.out), b = Json::parse(fresh.out);
  a.erase("wall_seconds");
  b.erase("wall_seconds");
  EXPECT_EQ(a, b);
  // Keeps two equal but uneventful fights from passing.
  EXPECT_GE(a["fighters"][0]["hits_landed"].get<int>(), 1);
}

TEST_F(Examples, EverySampleIsDescribedInTheDocs) {
  std::string docs;
  // The iterator does not descend, so only text directly in docs/ counts. Each file gets a new
  // stream, and all the text is joined before the search.
  for (const auto& e : fs::directory_iterator(fs::path(RAGBRAWL_SOURCE_DIR) / "docs")) {
    std::ifstream in(e.path());
    std::stringstream ss;
    ss << in.rdbuf();
    docs += ss.str();
  }
  // The docs must give the path from assets/ on; a bare file name is not enough.
  for (const auto& e : fs::directory_iterator(kExamples))
    EXPECT_NE(docs.find("assets/examples/" + e.path().filename().string()), std::string::npos)
        << e.path().filename() << " is not described under docs/";
}

}  // namespace
