#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Prelude.h"
#include "gestures/JoystickGestureChecker.h"

using Nubbly::GestureDefinitionRef;
using Nubbly::JoystickGestureChecker;
using Nubbly::JoystickGestureDefinition;

namespace {

GestureDefinitionRef MakeGesture(std::vector<Vector2> path, std::string name = "g") {
  auto g = std::make_shared<JoystickGestureDefinition>();
  g->gestureName = std::move(name);
  g->gesturePath = std::move(path);
  return g;
}

// Records the checker's events as letters: S(tarted), F(ailed), C(ompleted).
struct Recorder {
  std::string events;
  explicit Recorder(JoystickGestureChecker& checker) {
    checker.OnGestureInputStarted.Add([this] { events += 'S'; });
    checker.OnGestureFailed.Add([this] { events += 'F'; });
    checker.OnGestureCompleted.Add([this] { events += 'C'; });
  }
};

struct StickCase {
  const char* name;
  std::vector<Vector2> path;
  std::vector<Vector2> sticks;
  const char* events;
};

class GuidedChecker : public ::testing::TestWithParam<StickCase> {};

TEST_P(GuidedChecker, RaisesTheExpectedEvents) {
  const StickCase& c = GetParam();
  JoystickGestureChecker checker;
  Recorder recorder(checker);
  checker.BeginChecking(MakeGesture(c.path));
  for (const Vector2& s : c.sticks) checker.UpdateCheck(s.x, s.y);
  EXPECT_EQ(recorder.events, c.events);
}

const Vector2 kO{0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, GuidedChecker,
    ::testing::Values(
        // Segment of length 0.5 tolerates up to 0.75 from the target.
        StickCase{"fails_beyond_one_and_a_half_segments", {{0.5f, 0}}, {kO, {0.1f, 0}, {-0.3f, 0}}, "SF"},
        StickCase{"stays_open_within_one_and_a_half", {{0.5f, 0}}, {kO, {0.1f, 0}, {-0.2f, 0}}, "S"},
        StickCase{"arrives_within_a_quarter", {{0.5f, 0}}, {kO, {0.1f, 0}, {0.5f, 0.25f}}, "SC"},
        StickCase{"does_not_arrive_just_outside", {{0.5f, 0}}, {kO, {0.1f, 0}, {0.5f, 0.26f}}, "S"},
        // Distances are measured from the call after the start, not in it.
        StickCase{"starting_call_measures_nothing", {{0.5f, 0}}, {kO, {0.5f, 0}}, "S"},
        // Outer-ring target: only the far side of the disc fails.
        StickCase{"outer_target_far_side_fails", {{1, 0}}, {kO, {0.1f, 0}, {-0.6f, 0}}, "SF"},
        StickCase{"outer_target_near_side_holds", {{1, 0}}, {kO, {0.1f, 0}, {-0.4f, 0}}, "S"},
        // The stick must be centred once after BeginChecking.
        StickCase{"waits_for_neutral_first", {{0.5f, 0}}, {{0.5f, 0}, {0.5f, 0}, kO, kO, {0.2f, 0}}, "S"},
        StickCase{"never_centred_never_starts", {{0.5f, 0}}, {{0.4f, 0}, {0.5f, 0}, {0.1f, 0}}, ""},
        // Back to the centre on a segment that does not touch it.
        StickCase{"spring_back_mid_gesture_fails", {{0.5f, 0}, {0, 0.5f}}, {kO, {0.1f, 0}, {0.5f, 0}, kO}, "SF"},
        // ...while on the first segment (which starts at the centre) it is fine.
        StickCase{"spring_back_first_segment_holds", {{0.5f, 0}}, {kO, {0.1f, 0}, kO, {0.4f, 0}}, "SC"},
        StickCase{"two_segments_complete", {{0.5f, 0}, {0, 0.5f}}, {kO, {0.1f, 0}, {0.5f, 0}, {0.3f, 0.3f}, {0, 0.5f}},
                  "SC"},
        // A repeated point makes a zero-length segment: only the exact point survives.
        StickCase{"zero_segment_exact_point", {{0.5f, 0}, {0.5f, 0}}, {kO, {0.1f, 0}, {0.5f, 0}, {0.5f, 0}}, "SC"},
        StickCase{"zero_segment_any_offset_fails", {{0.5f, 0}, {0.5f, 0}}, {kO, {0.1f, 0}, {0.5f, 0}, {0.49f, 0}}, "SF"},
        // A centre first point starts on the ready call.
        StickCase{"centre_point_reached_at_neutral", {{0, 0}}, {kO, kO}, "SC"},
        StickCase{"centre_point_any_offset_fails", {{0, 0}}, {kO, {0.01f, 0}}, "SF"},
        // Failure is tested before arrival: a short segment can fail inside the arrival radius.
        StickCase{"failure_wins_over_arrival", {{0.1f, 0}}, {kO, {0.05f, 0}, {0.3f, 0}}, "SF"},
        // Completion is reported once; later calls are ignored.
        StickCase{"completes_once", {{0.5f, 0}}, {kO, {0.1f, 0}, {0.5f, 0}, {0.5f, 0}, kO, {0.5f, 0}}, "SC"},
        // Raw axes are clamped first: (2, 0) is the outer right node.
        StickCase{"clamps_raw_axes", {{1, 0}}, {kO, {0.1f, 0}, {2, 0}}, "SC"}),
    [](const ::testing::TestParamInfo<StickCase>& info) { return std::string(info.param.name); });

TEST(GuidedCheckerState, PropertiesAfterFailureAndCompletion) {
  JoystickGestureChecker checker;
  checker.BeginChecking(MakeGesture({{0.5f, 0}, {0, 0.5f}}));
  EXPECT_EQ(checker.TargetPoint(), Vector2(0.5f, 0));
  EXPECT_EQ(checker.PrevTargetPoint(), Vector2(0, 0));
  EXPECT_FLOAT_EQ(checker.TargetDistance(), 0.5f);
  for (Vector2 s : {Vector2(0, 0), Vector2(0.1f, 0), Vector2(0.5f, 0)}) checker.UpdateCheck(s.x, s.y);
  EXPECT_EQ(checker.PrevTargetPoint(), Vector2(0.5f, 0));
  EXPECT_EQ(checker.TargetPoint(), Vector2(0, 0.5f));
  EXPECT_NEAR(checker.TargetDistance(), 0.70710678f, 1e-6f);
  checker.UpdateCheck(0, 0);  // spring back: fails
  EXPECT_EQ(checker.GestureInProgress(), nullptr);
  EXPECT_EQ(checker.TargetPoint(), Vector2(0, 0));
  EXPECT_EQ(checker.PrevTargetPoint(), Vector2(0.5f, 0));  // kept
  EXPECT_NEAR(checker.TargetDistance(), 0.70710678f, 1e-6f);
  EXPECT_EQ(checker.GesturePointIndex(), 1);
  // Idle: stick position no longer follows the input.
  checker.UpdateCheck(0.3f, 0.3f);
  EXPECT_EQ(checker.StickPosition(), Vector2(0, 0));
}

TEST(GuidedCheckerState, ClearGestureKeepsTargetsAndRaisesNothing) {
  JoystickGestureChecker checker;
  Recorder recorder(checker);
  checker.BeginChecking(MakeGesture({{0.5f, 0}}));
  checker.UpdateCheck(0, 0);
  checker.UpdateCheck(0.1f, 0);
  checker.ClearGesture();
  checker.UpdateCheck(0.5f, 0);
  EXPECT_EQ(recorder.events, "S");
  EXPECT_EQ(checker.TargetPoint(), Vector2(0.5f, 0));
}

TEST(GuidedCheckerState, WarnsWhenRestartedMidCheckButNotFromItsOwnEvents) {
  const char* kWarning = "Starting to check a new gesture while one is already running. \nThis shouldn't happen.";
  JoystickGestureChecker checker;
  auto gesture = MakeGesture({{0.5f, 0}});
  int restarts = 0;
  checker.OnGestureCompleted.Add([&] {
    ++restarts;
    checker.BeginChecking(gesture);
  });
  checker.OnGestureFailed.Add([&] {
    ++restarts;
    checker.BeginChecking(gesture);
  });
  LogCapture log;
  checker.BeginChecking(gesture);
  for (Vector2 s : {Vector2(0, 0), Vector2(0.1f, 0), Vector2(0.5f, 0), Vector2(0, 0), Vector2(0.1f, 0),
                    Vector2(-0.5f, 0)}) {
    checker.UpdateCheck(s.x, s.y);
  }
  EXPECT_EQ(restarts, 2);
  EXPECT_EQ(log.Count(kWarning), 0);
  EXPECT_NE(checker.GestureInProgress(), nullptr);

  checker.BeginChecking(gesture);
  EXPECT_EQ(log.Count(kWarning), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, kWarning));
}

TEST(GuidedCheckerState, EmptyPathIsRefusedAndLeavesTheCheckerIdle) {
  JoystickGestureChecker checker;
  Recorder recorder(checker);
  LogCapture log;
  checker.BeginChecking(MakeGesture({}));
  checker.UpdateCheck(0, 0);
  checker.UpdateCheck(0.5f, 0);
  EXPECT_EQ(recorder.events, "");
  EXPECT_EQ(checker.GestureInProgress(), nullptr);
  EXPECT_EQ(log.entries().size(), 1u);
}

}  // namespace
