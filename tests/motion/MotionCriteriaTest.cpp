// How the fighters move in the shipped levels, measured from the full-pose
// trace the way `ragbrawl poses measure` measures it: the solo level walked
// forward then backward by stick, the arena standing idle, and arena fights of
// the player bot over seeds 1-20 (run once and shared by the tests below).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/runner/FightRunner.h"
#include "app/runner/MotionMeasure.h"

namespace {

std::string Asset(const std::string& rel) { return std::string(RAGBRAWL_ASSET_DIR) + "/" + rel; }

// Runs one level headless with a pose trace and reads it back, one trace per level load.
std::vector<PoseTrace> RunWithPoses(FightOptions options, const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("ragbrawl-motion-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  options.poses = (dir / (name + ".jsonl")).string();
  {
    FightSession session(options);
    session.Run();
  }
  std::vector<PoseTrace> parts = PoseTrace::ReadFile(options.poses);
  std::filesystem::remove(options.poses);
  return parts;
}

// The same, measuring every level load.
std::vector<MotionFigures> RunAndMeasure(FightOptions options, const std::string& name) {
  std::vector<MotionFigures> out;
  for (const PoseTrace& part : RunWithPoses(std::move(options), name)) out.push_back(MeasureMotion(part));
  return out;
}

// The solo level: 2 s standing, the stick full forward for 8 s, full back for 4 s, then 6 s standing.
const MotionSummary& SoloWalk() {
  static const MotionSummary summary = [] {
    FightOptions o;
    o.level = Asset("levels/solo.json");
    o.input = Asset("inputs/walk_forward_back.csv");
    o.maxSeconds = 20;
    return Summarize(RunAndMeasure(o, "solo"));
  }();
  return summary;
}

// Arena bot fights, seeds 1-20, watched 12 s past the end of each fight.
const MotionSummary& ArenaFights() {
  static const MotionSummary summary = [] {
    std::vector<MotionFigures> all;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      FightOptions o;
      o.input = "bot";
      o.seed = seed;
      o.afterDeathSeconds = 12;
      for (MotionFigures& m : RunAndMeasure(o, "arena" + std::to_string(seed))) all.push_back(std::move(m));
    }
    return Summarize(all);
  }();
  return summary;
}

TEST(MotionCriteria, FightersStandUprightIdle) {
  FightOptions o;
  o.input = "idle";
  o.maxSeconds = 20;
  const MotionSummary arena = Summarize(RunAndMeasure(o, "idle"));
  ASSERT_GT(arena.idleSeconds, 30.0);  // both fighters, 18.5 s each after settling
  EXPECT_LT(std::fabs(arena.idleLeanMaxDeg), 5.0f);

  // Standing before and after the solo walk as well.
  ASSERT_GT(SoloWalk().idleSeconds, 4.0);
  EXPECT_LT(std::fabs(SoloWalk().idleLeanMaxDeg), 5.0f);
}

TEST(MotionCriteria, WalkingForwardLiftsBothFeetAlikeAtEveryStep) {
  const MotionSummary& solo = SoloWalk();
  ASSERT_GT(solo.forwardSeconds, 7.0);
  for (int foot = 0; foot < 2; ++foot) EXPECT_GE(solo.forwardMinLift[foot], 0.06f) << (foot ? "left" : "right");
  EXPECT_LE(solo.forwardLiftRatio, 1.5f);
}

TEST(MotionCriteria, WalkingBackwardKeepsTheTrunkUp) {
  const MotionSummary& solo = SoloWalk();
  ASSERT_GT(solo.backwardSeconds, 3.0);
  // Backward steps used to feed themselves and tip the trunk back past 15 degrees.
  EXPECT_LT(std::fabs(solo.backwardMaxLeanDeg), 15.0f);
}

// The solo walk of the shipped script, but with the stick pushed at other
// moments of the stance: the gait must not hang on one lucky phase of the
// first step. The same 8 s forward, 4 s back and 6 s still.
MotionSummary SoloWalkStartingAt(double start) {
  const auto dir = std::filesystem::temp_directory_path() / ("ragbrawl-motion-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string script = (dir / ("walk_from_" + std::to_string(start) + ".csv")).string();
  {
    std::ofstream out(script);
    out << "t,stick_x,stick_y,keys\n0,0,0,\n"
        << start << ",1,0,\n" << start + 8 << ",-1,0,\n" << start + 12 << ",0,0,\n";
  }
  FightOptions o;
  o.level = Asset("levels/solo.json");
  o.input = script;
  o.maxSeconds = start + 18;
  MotionSummary summary = Summarize(RunAndMeasure(o, "solo_from_" + std::to_string(start)));
  std::filesystem::remove(script);
  return summary;
}

// Walking backward, each foot leaves the floor at every step (the toe used to
// pitch down with the shin and stay on the floor: 2-4 cm).
TEST(MotionCriteria, WalkingBackwardLiftsEachFootAtEveryStep) {
  for (double start : {2.0, 1.5, 2.45, 2.87}) {
    const MotionSummary solo = start == 2.0 ? SoloWalk() : SoloWalkStartingAt(start);
    ASSERT_GT(solo.backwardSeconds, 3.0) << "walk from " << start << " s";
    for (int foot = 0; foot < 2; ++foot)
      EXPECT_GE(solo.backwardMinLift[foot], 0.05f) << (foot ? "left" : "right") << ", walk from " << start << " s";
    EXPECT_LT(std::fabs(solo.backwardMaxLeanDeg), 15.0f) << "walk from " << start << " s";
  }
}

// A foot on the floor stays where it was put: walking forward or backward no
// foot is carried more than 0.3 m along the floor during one floor contact, a
// toe dragged behind the fighter included (the foot left behind used to be
// dragged 0.9 m on its toe while the other one, landed far ahead, waited for
// the body to catch up).
TEST(MotionCriteria, PlantedFeetDoNotSkate) {
  const MotionSummary& solo = SoloWalk();
  ASSERT_GT(solo.forwardSeconds, 7.0);
  ASSERT_GT(solo.backwardSeconds, 3.0);
  EXPECT_LE(solo.forwardMaxSlide, 0.3f);
  EXPECT_LE(solo.backwardMaxSlide, 0.3f);
}

TEST(MotionCriteria, ArenaFightsKeepTheHandsOnTheArms) {
  const MotionSummary& arena = ArenaFights();
  ASSERT_GE(arena.traces, 20);
  EXPECT_GT(arena.knockOuts, 15);
  EXPECT_GT(arena.winners, 15);
  // Through every punch, kick, hit and fall of twenty fights.
  EXPECT_LE(arena.handStretch, 0.02f);
}

// Nothing of a fighter goes into the floor: not a foot whipped down by its leg
// or pressed by the whole fighter landing on it, not a trunk pinned in place
// by a kick while it turns on the floor.
TEST(MotionCriteria, FightersStayOutOfTheFloor) {
  const MotionSummary& arena = ArenaFights();
  ASSERT_GE(arena.traces, 20);
  // Once 2.2 cm: a foot coming down from a kick at about 20 m/s (seed 6) spun
  // up to 120 rad/s as it struck and turned a corner into the floor within one
  // step; bodies are now lifted out after the step (0.5 cm on seeds 1-40).
  EXPECT_LE(arena.penetration, 0.02f);
  EXPECT_LE(SoloWalk().penetration, 0.02f);
}

// The winner, with no input once the fight is over, stops where it was at the
// last blow, whatever it was doing then (running in at full stick, shoved by
// the player's run, landing from a jump, hit by the falling loser), and stays
// there: within a metre of where it stood at the knock-out (once 2.4 to 3.9 m
// from a run or a shove), and it does not walk off from where it first stands
// still.
TEST(MotionCriteria, ArenaWinnersStopWhereTheFightEnds) {
  const MotionSummary& arena = ArenaFights();
  ASSERT_GT(arena.winners, 15);
  EXPECT_LT(arena.winnerMaxDrift, 1.0f);
  EXPECT_EQ(arena.winnersNeverAtRest, 0);
  EXPECT_LT(arena.winnerLongestToRest, 4.0);
  EXPECT_LT(arena.winnerMaxDriftAfterRest, 1.0f);
}

// Once either side is down the bot's hand leaves the stick: the winner is
// watched with no input at all. Both fights end with the stick pushed.
TEST(MotionCriteria, TheBotLetsGoOfTheStickOnceTheFightIsOver) {
  for (uint64_t seed : {15, 3}) {  // the player wins, then loses
    FightOptions o;
    o.input = "bot";
    o.seed = seed;
    o.afterDeathSeconds = 2;
    const std::vector<PoseTrace> parts = RunWithPoses(o, "stick");
    ASSERT_FALSE(parts.empty());
    int held = 0, over = 0;
    for (const PoseTrace::Frame& f : parts.front().frames) {
      bool anyDead = false;
      for (const TracedFighterState& s : f.fighters) anyDead = anyDead || (s.present && s.dead);
      if (!anyDead) continue;
      // The frame of the knock-out was polled before it.
      if (over++ > 0) held += f.stick.x != 0 || f.stick.y != 0;
    }
    ASSERT_GT(over, 100) << "seed " << seed;
    EXPECT_EQ(held, 0) << "seed " << seed;
  }
}

// Joints hold their limits in the fights: no joint is ever more than 5 degrees
// past an end (a knee bent backward, a foot turned over, an elbow past
// straight) in any of the fighters' frames (4.0-4.1 degrees at worst over
// seeds 1-200). Before, the worst frames were 7-48 degrees past: limbs resting
// on the floor left past their ends (an arm under a falling body, the foot of
// a leg splayed while sitting, a knee over a planted foot), joints far out on
// two axes read as inside by the quick test, and arms spun at hundreds of
// radians a second turned back short.
TEST(MotionCriteria, ArenaJointsStayWithinTheirLimits) {
  const MotionSummary& arena = ArenaFights();
  ASSERT_GT(arena.limitFrames, 10000);
  EXPECT_EQ(arena.framesPastLimit, 0) << "of " << arena.limitFrames << " frames";
  EXPECT_LE(arena.limitExcessDeg, 5.0f) << arena.limitJoint;
}

TEST(MotionCriteria, ArenaKnockDownsGetUpAndKnockOutsStayDown) {
  const MotionSummary& arena = ArenaFights();
  // A living fighter knocked down is on its feet again within 3 s (about 40
  // knock-downs over the twenty fights; one or none take longer).
  ASSERT_GE(arena.knockDowns, 20);
  EXPECT_GE(arena.GotUpFraction(), 0.9f) << arena.gotUpInTime << " of " << arena.knockDowns;
  // A knocked-out one lies limp and stays down (its pelvis under 0.5 m) for as
  // long as the level shows it.
  ASSERT_GT(arena.knockOuts, 15);
  EXPECT_LT(arena.knockOutMaxPelvis, 0.5f);
}

// A knocked-out body comes to rest: its limbs settle with friction in the
// joints, slow creep is dragged out, and once still it sleeps, so nothing
// creeps or rolls on for seconds (a limp foot sliding at +3 s, a forearm
// rolling over at +9 s). Every knock-out is still within 2 s of the death
// blow's fling (the last at 1.78 s; with joint friction alone 2 of 25 took
// 2.0-2.2 s), the ones of a second fight the run watches too.
TEST(MotionCriteria, ArenaKnockOutsComeToRest) {
  const MotionSummary& arena = ArenaFights();
  ASSERT_GT(arena.knockOuts, 15);
  EXPECT_EQ(arena.knockOutsWatchedBriefly, 0);
  EXPECT_EQ(arena.knockOutsAtRestInTime, arena.knockOuts);
  EXPECT_LE(arena.knockOutLongestRest, 2.0);
  EXPECT_LT(arena.knockOutMaxSpeed, 0.3f);
}

}  // namespace
