// `ragbrawl fight --poses` and `ragbrawl poses measure`, run as a user runs them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "CliRunner.h"

namespace cli_test {
namespace {

class PosesCli : public ::testing::Test {
 protected:
  ScratchDir dir{"poses"};
  CliResult Run(const std::string& args) { return RunProgram(args, dir.path() / "err.txt"); }
  std::string Asset(const std::string& rel) { return std::string(RAGBRAWL_ASSET_DIR) + "/" + rel; }
};

TEST_F(PosesCli, EveryFrameHoldsEveryBodyOfTheArenaWithItsCollider) {
  const std::string poses = (dir.path() / "arena.jsonl").string();
  const CliResult r = Run("fight --input idle --seconds 1 --poses " + poses);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = ReadJsonLines(poses);
  ASSERT_EQ(lines.size(), 60u);  // one line per rendered frame of 1/60 s

  // The arena's two fighters: thirteen bodies each (the head included; the hands
  // are colliders of the forearms), in the same order every frame.
  std::vector<std::string> names;
  for (const auto& b : lines[0]["bodies"]) names.push_back(b["name"]);
  for (const char* fighter : {"Player", "Enemy"})
    for (const char* part : {"Body", "Pelvis", "Head", "UpperRightArm", "LowerRightArm", "UpperLeftArm",
                             "LowerLeftArm", "UpperRightLeg", "LowerRightLeg", "RightFoot",
                             "UpperLeftLeg", "LowerLeftLeg", "LeftFoot"})
      EXPECT_NE(std::find(names.begin(), names.end(), std::string(fighter) + "/" + part), names.end())
          << fighter << "/" << part;
  for (const auto& line : lines) {
    ASSERT_EQ(line["bodies"].size(), names.size());
    EXPECT_TRUE(line["t"].is_number());
  }

  // Colliders as the template's fields give them; poses are unit quaternions near the template's placement.
  std::map<std::string, nlohmann::json> first;
  for (const auto& b : lines[0]["bodies"]) first[b["name"]] = b;
  EXPECT_EQ(first["Player/LowerRightArm"]["shape"], "capsule");
  ASSERT_EQ(first["Player/LowerRightArm"]["extra"].size(), 1u);  // the hand, at the wrist
  EXPECT_EQ(first["Player/LowerRightArm"]["extra"][0]["shape"], "sphere");
  EXPECT_NEAR(first["Player/LowerRightArm"]["extra"][0]["size"][0].get<double>(), 0.045, 1e-6);
  EXPECT_EQ(first["Player/LowerRightLeg"]["shape"], "capsule");
  EXPECT_EQ(first["Player/LowerRightLeg"]["size"].size(), 3u);
  EXPECT_EQ(first["Player/LowerRightLeg"]["size"][2], 1);
  EXPECT_EQ(first["Player/RightFoot"]["shape"], "box");
  EXPECT_NEAR(first["Player/RightFoot"]["size"][2].get<double>(), 0.159, 1e-6);  // heel to toe
  for (const auto& [name, b] : first) {
    const auto& q = b["q"];
    const double len = std::sqrt(q[0].get<double>() * q[0].get<double>() + q[1].get<double>() * q[1].get<double>() +
                                 q[2].get<double>() * q[2].get<double>() + q[3].get<double>() * q[3].get<double>());
    EXPECT_NEAR(len, 1.0, 1e-3) << name;
  }
  EXPECT_NEAR(first["Player/Pelvis"]["p"][1].get<double>(), 0.94, 0.02);

  // Only the first line names the rig and the joints; every line has the fighters' state.
  EXPECT_EQ(lines[0]["rig"].size(), 2u);
  EXPECT_GE(lines[0]["joints"].size(), 26u);  // 12 configurable and the head's fixed joint per fighter
  EXPECT_FALSE(lines[1].contains("joints"));
  EXPECT_EQ(lines[59]["fighters"][0]["name"], "Player");
  EXPECT_EQ(lines[59]["fighters"][0]["dead"], false);
}

TEST_F(PosesCli, MeasuringTheTraceOfAStandingArenaFindsItStillAndWithinItsJoints) {
  const std::string poses = (dir.path() / "idle.jsonl").string();
  ASSERT_EQ(Run("fight --input idle --seconds 4 --poses " + poses).code, 0);
  const CliResult r = Run("poses measure " + poses + " --json");
  ASSERT_EQ(r.code, 0) << r.err;
  // One line per level load, then the summary.
  std::vector<nlohmann::json> out;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(out.size(), 2u);
  const auto& summary = out.back();
  EXPECT_EQ(summary["traces"], 1);
  EXPECT_GT(summary["idle"]["seconds"].get<double>(), 4.0);  // two fighters, 2.5 s each after settling
  EXPECT_EQ(summary["knock_downs"]["count"], 0);
  EXPECT_LT(summary["hand_stretch_m"].get<double>(), 0.01);
  EXPECT_LT(summary["limit_excess_deg"].get<double>(), 2.0);
  EXPECT_LT(summary["penetration_m"].get<double>(), 0.02);
}

TEST_F(PosesCli, BadTracesAndOptionsGiveOneClearLine) {
  const std::string garbage = dir.Write("bad.jsonl", "{\"t\": 0, \"bodies\": []}\nnot json\n");
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {"poses measure " + garbage, "bad.jsonl:2: not JSON"},
      {"poses measure " + (dir.path() / "missing.jsonl").string(), "missing.jsonl: cannot read the pose trace"},
      {"poses measure", "no pose trace given"},
      {"poses measure x --floor high", "--floor high is not a number"},
      {"poses frobnicate", "unknown subcommand 'frobnicate'"},
      {"fight --poses " + (dir.path() / "no/such/dir/p.jsonl").string(), "cannot write the pose trace file"},
  };
  for (const Case& c : cases) {
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << " -> " << r.err;
  }
}

}  // namespace
}  // namespace cli_test
