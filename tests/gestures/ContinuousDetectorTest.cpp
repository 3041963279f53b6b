#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Prelude.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/NubblyInput.h"
#include "GestureTestSupport.h"

using Nubbly::ContinuousJoystickGestureChecker;
using Nubbly::GestureDefinitionRef;
using Nubbly::JoystickGestureDefinition;
using Nubbly::Utilities::NubblyInput;

namespace {

// Short names for the nodes used in the scripts below.
const std::map<std::string, Vector2>& Nodes() {
  static const std::map<std::string, Vector2> nodes = {
      {"O", NubblyInput::NodeOrigin()},          {"R", NubblyInput::NodeInnerRight()},
      {"L", NubblyInput::NodeInnerLeft()},       {"U", NubblyInput::NodeInnerUp()},
      {"D", NubblyInput::NodeInnerDown()},       {"UR", NubblyInput::NodeInnerUpRight()},
      {"UL", NubblyInput::NodeInnerUpLeft()},    {"DR", NubblyInput::NodeInnerDownRight()},
      {"DL", NubblyInput::NodeInnerDownLeft()},  {"oR", NubblyInput::NodeOuterRight()},
      {"oL", NubblyInput::NodeOuterLeft()},      {"oU", NubblyInput::NodeOuterUp()},
      {"oD", NubblyInput::NodeOuterDown()},      {"oUR", NubblyInput::NodeOuterUpRight()},
      {"oUL", NubblyInput::NodeOuterUpLeft()},   {"oDR", NubblyInput::NodeOuterDownRight()},
      {"oDL", NubblyInput::NodeOuterDownLeft()},
  };
  return nodes;
}

std::vector<Vector2> PathOf(const std::string& names) {
  std::vector<Vector2> path;
  std::istringstream in(names);
  for (std::string n; in >> n;) path.push_back(Nodes().at(n));
  return path;
}

std::string NameOf(Vector2 v) {
  for (const auto& [name, node] : Nodes())
    if (node.x == v.x && node.y == v.y) return name;
  std::ostringstream out;
  out << "(" << v.x << "," << v.y << ")";
  return out.str();
}

std::string Names(const std::vector<Vector2>& list) {
  std::string text;
  for (const Vector2& v : list) text += (text.empty() ? "" : " ") + NameOf(v);
  return text;
}

GestureDefinitionRef Gesture(const std::string& name, const std::string& path) {
  auto g = std::make_shared<JoystickGestureDefinition>();
  g->gestureName = name;
  g->gesturePath = PathOf(path);
  return g;
}

// Drives a detector one frame per call at 64 frames per second: a binary
// fraction, so that dwell sums are exact and "rest=1.0" means exactly one second.
class Detector : public ::testing::Test {
 protected:
  void Configure(const std::vector<std::pair<std::string, std::string>>& gestures) {
    for (const auto& [name, path] : gestures) detector.gesturesToDetect.push_back(Gesture(name, path));
    detector.debug = false;
    detector.Awake();
    detector.OnGestureDetected.Add([this](const JoystickGestureDefinition& g) { detected.push_back(g.gestureName); });
  }

  void Frame(Vector2 stick) {
    detector.UpdateCheck(stick.x, stick.y);
    ++frames;
  }

  // Script tokens: a node name moves the stick there for one frame; "rest=S"
  // holds the stick where it is for S seconds; "at=x,y" moves it to a raw point.
  void Run(const std::string& script) {
    std::istringstream in(script);
    for (std::string token; in >> token;) {
      if (token.rfind("rest=", 0) == 0) {
        const float seconds = std::stof(token.substr(5));
        const int count = static_cast<int>(seconds * 64.0f + 0.5f);
        for (int i = 0; i < count; ++i) Frame(stick);
      } else if (token.rfind("at=", 0) == 0) {
        const auto comma = token.find(',');
        stick = Vector2(std::stof(token.substr(3, comma - 3)), std::stof(token.substr(comma + 1)));
        Frame(stick);
      } else {
        stick = Nodes().at(token);
        Frame(stick);
      }
    }
  }

  std::string Detected() const {
    std::string text;
    for (const auto& d : detected) text += (text.empty() ? "" : " ") + d;
    return text;
  }

  Engine engine;
  GestureFrameTime frameTime{1.0f / 64.0f};
  ContinuousJoystickGestureChecker detector;
  std::vector<std::string> detected;
  Vector2 stick{0, 0};
  int frames = 0;
};

struct Scenario {
  const char* name;
  std::vector<std::pair<std::string, std::string>> gestures;
  const char* script;
  const char* detected;
  const char* history;
  const char* tentative;  // "" when none
};

class DetectorScenario : public Detector, public ::testing::WithParamInterface<Scenario> {};

TEST_P(DetectorScenario, Runs) {
  const Scenario& s = GetParam();
  Configure(s.gestures);
  Run(s.script);
  EXPECT_EQ(Detected(), s.detected);
  EXPECT_EQ(Names(detector.NodeHistory()), s.history);
  const JoystickGestureDefinition* tentative = detector.TentativeGesture();
  EXPECT_EQ(tentative ? tentative->gestureName : std::string(), s.tentative);
}

const std::pair<std::string, std::string> kA{"A", "R DR D"};
const std::pair<std::string, std::string> kB{"B", "R DR D DL"};

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectorScenario,
    ::testing::Values(
        // The shorter gesture waits while a longer one can still be completed.
        Scenario{"longer_candidate_holds_the_shorter", {kA, kB}, "R DR D", "", "O R DR D", "A"},
        Scenario{"longer_candidate_completed_then_rest", {kA, kB}, "R DR D DL rest=1.0", "B", "DL", ""},
        Scenario{"longer_completed_but_unconfirmed", {kA, kB}, "R DR D DL rest=0.5", "", "O R DR D DL", "B"},
        // Turning back rules out the extension: the tentative one is confirmed at once.
        Scenario{"turning_back_confirms_tentative", {kA, kB}, "R DR D DR", "A", "DR", ""},
        // Alone, a matched gesture still needs a later event.
        Scenario{"alone_needs_rest", {kA}, "R DR D rest=0.9", "", "O R DR D", "A"},
        Scenario{"alone_confirmed_by_rest", {kA}, "R DR D rest=1.0", "A", "D", ""},
        Scenario{"alone_confirmed_by_moving_on", {kA}, "R DR D R", "A", "R", ""},
        // The confirmed gesture's last node is not reused for the next one.
        Scenario{"history_reset_blocks_overlap", {{"A", "R DR"}, {"C", "DR D"}}, "R DR D", "A", "D", ""},
        // The new node alone can start the next gesture right after a confirmation.
        Scenario{"single_node_gesture_after_confirmation", {{"A", "R DR"}, {"U1", "U"}}, "R DR U", "A", "U", "U1"},
        // List order decides, not where the run sits in the history.
        Scenario{"list_order_wins", {{"P", "DR D"}, {"Q", "D"}}, "R DR D rest=1.0", "P", "D", ""},
        Scenario{"list_order_wins_swapped", {{"Q", "D"}, {"P", "DR D"}}, "R DR D rest=1.0", "Q", "D", ""},
        // Resting without a tentative gesture keeps the history, so the gesture can still finish.
        Scenario{"rest_without_tentative_keeps_history", {kA}, "R DR rest=2.0 D rest=1.0", "A", "D", ""},
        // Resting after moving past the tentative path trims the history but keeps the tentative.
        Scenario{"rest_past_tentative_trims_history",
                 {{"A", "R DR"}, {"B", "R DR D DL"}},
                 "R DR D rest=1.0 DL",
                 "",
                 "D DL",
                 "A"},
        Scenario{"then_leaving_the_extension_confirms",
                 {{"A", "R DR"}, {"B", "R DR D DL"}},
                 "R DR D rest=1.0 DL L",
                 "A",
                 "L",
                 ""},
        // A stick between nodes counts as resting in the last node: 1.2 s to reach DL is too slow.
        Scenario{"slow_move_between_nodes_confirms", {kA, kB}, "R DR D at=0.1,-0.75 rest=1.2 DL", "A", "D DL", ""},
        Scenario{"quick_move_between_nodes_reaches_b", {kA, kB}, "R DR D at=0.1,-0.75 rest=0.5 DL rest=1.0", "B", "DL",
                 ""},
        // Outer and inner rings are different nodes.
        Scenario{"outer_ring_is_not_inner", {kA}, "oR oDR oD rest=1.0", "", "O oR oDR oD", ""},
        // The centre tie at 0.25: the earlier table entry (the centre) wins.
        Scenario{"tie_keeps_the_centre", {{"A", "R"}}, "at=0.25,0 rest=0.2", "", "O", ""},
        Scenario{"just_past_the_tie_enters_r", {{"A", "R"}}, "at=0.2500001,0", "", "O R", "A"},
        // Halfway between inner and outer down: 0.25 from both, the outer (earlier) node wins.
        Scenario{"inner_outer_tie_keeps_outer", {}, "at=0,-0.75", "", "O oD", ""},
        // An empty gesture list detects nothing.
        Scenario{"no_gestures", {}, "R DR D DL rest=2.0", "", "O R DR D DL", ""}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST_F(Detector, HistoryKeepsTheLatestFifteenNodes) {
  Configure({});
  const char* ring[] = {"R", "DR", "D", "DL", "L", "UL", "U", "UR"};
  std::vector<Vector2> entered = {NubblyInput::NodeOrigin()};
  for (int i = 0; i < 20; ++i) {
    Run(ring[i % 8]);
    entered.push_back(Nodes().at(ring[i % 8]));
    const std::size_t keep = std::min<std::size_t>(entered.size(), 15);
    const std::vector<Vector2> expected(entered.end() - static_cast<std::ptrdiff_t>(keep), entered.end());
    ASSERT_EQ(Names(detector.NodeHistory()), Names(expected)) << "after " << i + 1 << " nodes";
  }
}

TEST_F(Detector, AGestureNeedingADroppedEntryCannotMatch) {
  // Fifteen nodes fit the history exactly (the centre plus fourteen entered);
  // a sixteen-node gesture would need the entry that the sixteenth node pushes out.
  const std::string fifteen = "O R DR D DL L UL U UR R DR D DL L UL";
  const std::string sixteen = fifteen + " U";
  Configure({{"Fifteen", fifteen}, {"Sixteen", sixteen}});
  Run("R DR D DL L UL U UR R DR D DL L UL");
  ASSERT_NE(detector.TentativeGesture(), nullptr);
  EXPECT_EQ(detector.TentativeGesture()->gestureName, "Fifteen");
  // U follows Sixteen's path, which keeps Fifteen open, but Sixteen's first
  // node has left the history, so it never matches; resting only trims.
  Run("U rest=1.0");
  EXPECT_EQ(Detected(), "");
  EXPECT_EQ(Names(detector.NodeHistory()), "U");
  Run("R");
  EXPECT_EQ(Detected(), "Fifteen");
}

TEST_F(Detector, DwellFinalisesAfterTraversalTimeOfGameTime) {
  struct Case {
    float timeScale;
    float traversal;
    int minFrames;  // frames from entering D until the confirmation
    int maxFrames;
  };
  // The timer sums per-frame game time, so 1 s at 60 fps takes 60 frames (61
  // when the float sum falls a hair short), and twice as many at half speed.
  const Case cases[] = {{1.0f, 1.0f, 60, 61}, {0.5f, 1.0f, 120, 121}, {1.0f, 0.25f, 15, 16}, {2.0f, 1.5f, 45, 46}};
  for (const Case& c : cases) {
    Engine caseEngine;
    ContinuousJoystickGestureChecker d;
    d.debug = false;
    d.nodeTraversalTime = c.traversal;
    d.gesturesToDetect.push_back(Gesture("A", "R DR D"));
    d.Awake();
    int detections = 0;
    d.OnGestureDetected.Add([&](const JoystickGestureDefinition&) { ++detections; });
    GestureFrameTime scaled{c.timeScale / 60.0f};
    for (const char* n : {"R", "DR", "D"}) d.UpdateCheck(Nodes().at(n).x, Nodes().at(n).y);
    int framesAtD = 0;
    const Vector2 at = Nodes().at("D");
    while (detections == 0 && framesAtD < 1000) {
      d.UpdateCheck(at.x, at.y);
      ++framesAtD;
    }
    EXPECT_GE(framesAtD, c.minFrames) << "scale " << c.timeScale << " traversal " << c.traversal;
    EXPECT_LE(framesAtD, c.maxFrames) << "scale " << c.timeScale << " traversal " << c.traversal;
  }
}

TEST_F(Detector, DwellTimerAfterRestConfirmationRestartsNextFrame) {
  Configure({kA});
  Run("R DR D rest=1.0");
  ASSERT_EQ(Detected(), "A");
  // The confirming frame leaves the timer running; the following resting frame restarts it.
  EXPECT_GE(detector.TimeSpentInCurrentNode(), 1.0f);
  Run("rest=0.02");
  EXPECT_EQ(detector.TimeSpentInCurrentNode(), 0.0f);
  EXPECT_EQ(Names(detector.NodeHistory()), "D");
}

TEST_F(Detector, CandidatesNarrowToStrictExtensionsInListOrder) {
  Configure({{"A", "R DR"}, {"X", "R DR D"}, {"Y", "DR D"}, {"Z", "R DR U"}, {"A2", "R DR"}});
  Run("R DR");
  ASSERT_NE(detector.TentativeGesture(), nullptr);
  EXPECT_EQ(detector.TentativeGesture()->gestureName, "A");
  std::vector<std::string> names;
  for (const auto* g : detector.PossibleGestures()) names.push_back(g->gestureName);
  EXPECT_EQ(names, (std::vector<std::string>{"X", "Z"}));
  EXPECT_EQ(Names(detector.PathSinceTentativeDetection()), "R DR");
}

TEST_F(Detector, LaterListChangesApplyAtTheNextConfirmation) {
  Configure({kA});
  detector.gesturesToDetect.push_back(Gesture("L1", "L"));
  Run("L rest=1.0");  // candidates were copied at creation: L1 is unknown yet
  EXPECT_EQ(Detected(), "");
  Run("R DR D R L rest=1.0");
  EXPECT_EQ(Detected(), "A L1");
}

TEST_F(Detector, DebugMessages) {
  LogCapture log;
  Configure({kA, kB});
  detector.debug = true;
  Run("R DR D DR");
  const std::vector<std::string> expected = {
      "New tentative gesture:\nA",
      "Path since tentative detection:\n{ (0.5, 0.0), (0.3, -0.3), (0.0, -0.5), (0.3, -0.3) }",
      "<i>No extended gestures available. Detecting tentative gesture</i>",
      "Gesture detected:\nA",
  };
  EXPECT_EQ(log.Messages(), expected);
  for (const auto& e : log.entries()) EXPECT_EQ(e.level, LogLevel::Info);
}

TEST_F(Detector, QuietWithoutDebug) {
  LogCapture log;
  Configure({kA, kB});
  Run("R DR D DL rest=1.0 R DR D DR");
  EXPECT_EQ(Detected(), "B A");
  EXPECT_TRUE(log.entries().empty());
}

TEST(DetectorText, VectorListToString) {
  Engine engine;
  EXPECT_EQ(ContinuousJoystickGestureChecker::VectorListToString({{0, -1}, {0.7f, -0.7f}}),
            "{ (0.0, -1.0), (0.7, -0.7) }");
  EXPECT_EQ(ContinuousJoystickGestureChecker::VectorListToString({}), "{  }");
}

}  // namespace
