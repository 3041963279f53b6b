// `ragbrawl bridge`, run as a user would: the layout it prints and its errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliRunner.h"

using cli_test::CliResult;
using cli_test::RunProgram;
using cli_test::ScratchDir;
using Json = nlohmann::json;

namespace {

class BridgeCli : public ::testing::Test {
 protected:
  // The fixture is built while its test is running, so the current test's name is available and
  // gives each test its own folder.
  BridgeCli() : dir(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  CliResult Bridge(const std::string& args) { return RunProgram("bridge " + args, dir.path() / "stderr.txt"); }
  ScratchDir dir;
};

TEST_F(BridgeCli, RopeBridgeHangsFromItsKinematicEndsAndStaysConnected) {
  const CliResult r = Bridge("--planks 10 --simulate 5 --json");
  ASSERT_EQ(r.code, 0) << r.err;
  const Json j = Json::parse(r.out);
  ASSERT_EQ(j["planks"].size(), 10u);
  EXPECT_TRUE(j["planks"].front()["kinematic"].get<bool>());
  EXPECT_TRUE(j["planks"].back()["kinematic"].get<bool>());
  EXPECT_TRUE(j["planks"].front()["hangs_from"].is_null());
  // Starts at 1 because the first plank hangs from nothing. Each later one must name its direct
  // predecessor, which makes the bridge one unbroken chain.
  for (size_t i = 1; i < j["planks"].size(); ++i)
    EXPECT_EQ(j["planks"][i]["hangs_from"], j["planks"][i - 1]["name"]) << i;
  // Under gravity the middle sags while the ends stay where they were built.
  const std::string first = j["planks"].front()["name"], middle = j["planks"][5]["name"];
  // Compared without tolerance: gravity does not move a kinematic body, so the end must not shift
  // at all.
  EXPECT_EQ(j["final_positions"][first], j["planks"].front()["position"]);
  // Index 1 is the height. The plank has to end more than 0.1 below where it was built, so a tiny
  // settling does not count as sag.
  EXPECT_LT(j["final_positions"][middle][1].get<double>(), j["planks"][5]["position"][1].get<double>() - 0.1);
  EXPECT_LT(j["max_hinge_drift"].get<double>(), 0.1);
}

TEST_F(BridgeCli, ListsEveryRailItFoundAtItsWorldPosition) {
  // Each plank has two rails, with or without --rigid: 2 planks give 4 and 5 give 10. With
  // --no-rails the list is empty.
  const struct {
    std::string args;
    size_t rails;
  } cases[] = {{"--planks 2 --rigid", 4}, {"--planks 5", 10}, {"--planks 5 --no-rails", 0}, {"--planks 3 --rigid --no-rails", 0}};
  for (const auto& c : cases) {
    const CliResult r = Bridge(c.args + " --json");
    ASSERT_EQ(r.code, 0) << c.args << ": " << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["rails"].size(), c.rails) << c.args;
    // Indexing past the end of a const Json array is undefined, so the first rail is read only
    // where rails are expected.
    if (c.rails > 0) {
      EXPECT_EQ(j["rails"][0]["name"], "PlankFirst/LeftRail") << c.args;
    }
  }
  // The turned generator turns the rails a little (the generator reads its turn
  // as a few degrees); the report follows them in world space.
  const Json straight = Json::parse(Bridge("--planks 2 --json").out);
  // No exit code is checked here, but a failed run with no output would make parse throw and fail
  // the test.
  const Json turned = Json::parse(Bridge("--planks 2 --rotate-y 90 --json").out);
  EXPECT_NE(straight["rails"][0]["position"], turned["rails"][0]["position"]);
}

TEST_F(BridgeCli, SimulationReportSaysItsUnitsAndWherePlanksEndedUp) {
  const CliResult r = Bridge("--planks 4 --simulate 1");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("(world positions in metres)"), std::string::npos) << r.out;
  // Spans the line break on purpose: the first plank must come directly under the heading.
  EXPECT_NE(r.out.find("after 1.0 s of simulation:\n  PlankFirst at ["), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("largest hinge gap "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" m\n"), std::string::npos) << r.out;
}

TEST_F(BridgeCli, BadFlagsGiveOneLineAndExitTwo) {
  // Covers a word for a number, a missing value, an unknown flag, a fraction for a count, and
  // values that are zero, too large or negative. Even with --json, nothing may reach standard
  // output.
  for (const std::string args : {"--planks x --json", "--gap", "--frobnicate --json", "--planks 2.5", "--gap 0",
                                 "--rotate-y 400", "--simulate=-1"}) {
    const CliResult r = Bridge(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.err.find("ragbrawl bridge:"), std::string::npos) << args;
    EXPECT_TRUE(r.out.empty()) << args;
  }
}

}  // namespace
