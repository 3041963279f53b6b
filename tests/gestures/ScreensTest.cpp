// The practice, detection and visualiser screens, run headless on engine frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/DemoGestureListEntry.h"
#include "gestures/JoystickGestureChecker.h"
#include "gestures/JoystickGestureCheckerTest.h"
#include "gestures/JoystickGestureVisualizer.h"
#include "gestures/JoystickVisualizer.h"
#include "gestures/NubblyInput.h"
#include "gestures/ReverseDetectionDemo.h"

using namespace Nubbly;
using Nubbly::Utilities::NubblyInput;

namespace {

// Feeds the "Horizontal" / "Vertical" axes of each frame.
class Axes : public InputDriver {
 public:
  // Held until a test changes it, so a stick left off centre is reported again on every later
  // frame.
  Vector2 stick{0, 0};
  void Poll(InputFrame& next, double, long long) override {
    next.axes["Horizontal"] = stick.x;
    next.axes["Vertical"] = stick.y;
  }
};

// Builds a gesture whose whole path is the point p. With a texture, the name decides the picture:
// "Right" becomes "icons/Right.png", which the tests later expect as the icon's sprite. Without
// one, gestureTexture stays null and the screens are expected to show an empty sprite.
GestureDefinitionRef OnePoint(const std::string& name, Vector2 p, bool withTexture = false) {
  auto g = std::make_shared<JoystickGestureDefinition>();
  g->gestureName = name;
  g->gesturePath = {p};
  if (withTexture) {
    auto t = std::make_shared<Texture2D>();
    t->name = "icons/" + name + ".png";
    t->width = 32;
    t->height = 16;
    g->gestureTexture = t;
  }
  return g;
}

// 64 frames per second: one second is exactly 64 frames of game time.
constexpr float kFrame = 1.0f / 64.0f;

// Wires a complete practice screen but leaves it asleep, so each test decides when it wakes and
// can start a log capture first. From then on a test only moves the stick and runs frames: the
// checker's result events drive the current index, the marked row and the feedback icons that the
// tests read back.
class PracticeScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetInputDriver(&axes);
    Scene& scene = engine.scene();
    checker = scene.CreateObject("Checker")->AddComponent<JoystickGestureChecker>();

    GameObject* templates = scene.CreateObject("Templates");
    // The row is only a pattern to copy from; its inactive parent keeps it out of play, while the
    // copies are made under the active List.
    templates->SetActive(false);
    GameObject* row = scene.CreateObject("Row", templates);
    auto* entry = row->AddComponent<DemoGestureListEntry>();
    entry->gestureNameLabel = scene.CreateObject("Label", row)->AddComponent<Text>();
    entry->currentGestureIcon = scene.CreateObject("Marker", row);
    // Marker, panel and both result icons start hidden, so finding one active later proves that
    // the screen switched it on.
    entry->currentGestureIcon->SetActive(false);

    list = scene.CreateObject("List");
    panel = scene.CreateObject("Panel");
    panel->SetActive(false);
    correct = scene.CreateObject("Correct");
    incorrect = scene.CreateObject("Incorrect");
    correct->SetActive(false);
    incorrect->SetActive(false);

    screenObject = scene.CreateObject("Screen");
    screenObject->SetActive(false);  // wired up before it wakes
    screen = screenObject->AddComponent<JoystickGestureCheckerTest>();
    screen->gestureChecker = checker;
    screen->currentGesture = panel;
    screen->currentGestureIcon = panel->AddComponent<Image>();
    screen->gestureListEntryTemplate = row;
    screen->gestureListContentRoot = &list->transform();
    screen->correctIcon = correct;
    screen->incorrectIcon = incorrect;
    screen->gesturesToCheck = {OnePoint("Right", {0.5f, 0}, true), OnePoint("Up", {0, 0.5f}),
                               OnePoint("Left", {-0.5f, 0})};
  }

  // The stick must be set before the frame runs, because the driver hands it over when the engine
  // polls.
  void Frame(Vector2 stick) {
    axes.stick = stick;
    engine.RunFrame(kFrame);
  }

  // Centre, leave the centre toward the point, reach it.
  void Complete() {
    // Copied before any frame runs, since completing the gesture moves the current index to the
    // next one.
    const Vector2 target = screen->gesturesToCheck[static_cast<std::size_t>(screen->CurrentGestureIndex())]->gesturePath[0];
    Frame({0, 0});
    // For a target of (0.5, 0) this is (0.2, 0): off the centre, so the gesture starts, yet 0.3
    // from the target and outside the arrival radius of 0.25.
    Frame(target * 0.4f);
    Frame(target);
  }
  // Centre, start toward the point, then swing to the opposite side.
  void Fail() {
    const Vector2 target = screen->gesturesToCheck[static_cast<std::size_t>(screen->CurrentGestureIndex())]->gesturePath[0];
    Frame({0, 0});
    Frame(target * 0.4f);
    // The opposite point is 1.0 away from a target at distance 0.5, past the 0.75 that the first
    // segment tolerates.
    Frame(-target);
  }

  // One flag per list entry, in list order; a null entry reads as not current, so it shows up as a
  // mismatch and not as a crash.
  std::vector<bool> CurrentRows() const {
    std::vector<bool> out;
    for (const DemoGestureListEntry* e : screen->GestureListEntries()) out.push_back(e && e->IsCurrent());
    return out;
  }

  Engine engine;
  Axes axes;
  JoystickGestureChecker* checker = nullptr;
  JoystickGestureCheckerTest* screen = nullptr;
  GameObject* screenObject = nullptr;
  GameObject* list = nullptr;
  GameObject* panel = nullptr;
  GameObject* correct = nullptr;
  GameObject* incorrect = nullptr;
};

// Checks the list built on waking, then walks a fixed script of results. A success moves to the
// next gesture and wraps after the last, while a failure repeats the same one.
TEST_F(PracticeScreen, BuildsTheListAndCyclesThroughItWrapping) {
  LogCapture log;
  screenObject->SetActive(true);
  Frame({0, 0});
  ASSERT_EQ(list->children().size(), 3u);
  const char* names[] = {"Right", "Up", "Left"};
  for (std::size_t i = 0; i < 3; ++i) {
    auto* e = list->children()[i]->GetComponent<DemoGestureListEntry>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->gestureNameLabel->text, names[i]);
    // Each copied row must point at its own label. If a copy still referred to the template's
    // label, all rows would write to that one text.
    EXPECT_NE(e->gestureNameLabel, screen->gestureListEntryTemplate->GetComponent<DemoGestureListEntry>()->gestureNameLabel);
  }
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(screen->currentGestureIcon->sprite, "icons/Right.png");
  EXPECT_EQ(CurrentRows(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(screen->GestureListEntries()[0]->currentGestureIcon->activeSelf());

  struct Step {
    bool succeed;
    int index;
    std::vector<bool> rows;
  };
  // Each index is the one expected after the result: starting from 0, success gives 1, failure
  // stays at 1, then two successes give 2 and wrap to 0.
  const Step steps[] = {
      {true, 1, {false, true, false}},   {false, 1, {false, true, false}}, {true, 2, {false, false, true}},
      {true, 0, {true, false, false}},   {false, 0, {true, false, false}}, {true, 1, {false, true, false}},
  };
  for (const Step& s : steps) {
    s.succeed ? Complete() : Fail();
    EXPECT_EQ(screen->CurrentGestureIndex(), s.index);
    EXPECT_EQ(CurrentRows(), s.rows);
    // The screen restarts the checker while handling the result, so a gesture is already in
    // progress when the frame that ended the last one returns.
    ASSERT_NE(checker->GestureInProgress(), nullptr);
    EXPECT_EQ(checker->GestureInProgress(), screen->gesturesToCheck[static_cast<std::size_t>(s.index)].get());
  }
  // Gestures without a picture clear the icon.
  EXPECT_EQ(screen->currentGestureIcon->sprite, "");
  // Restarting from inside the checker's events never trips its warning.
  EXPECT_TRUE(log.entries().empty()) << log.Messages().front();
}

TEST_F(PracticeScreen, FeedbackIconShowsTheLatestResultForOneSecond) {
  screenObject->SetActive(true);
  Fail();
  EXPECT_TRUE(incorrect->activeSelf());
  EXPECT_FALSE(correct->activeSelf());
  // Twenty frames here plus three in Complete() put the completion 23 frames after the failure.
  // The failure's own second would therefore run out 41 frames after the completion, inside the
  // 63-frame wait below, where a leftover routine would hide the correct icon too early.
  for (int i = 0; i < 20; ++i) Frame({0, 0});
  // A completion within the second replaces the incorrect icon at once...
  Complete();
  EXPECT_TRUE(correct->activeSelf());
  EXPECT_FALSE(incorrect->activeSelf());
  // ...and the earlier routine no longer hides anything: one second from the completion.
  for (int i = 0; i < 63; ++i) Frame({0, 0});
  EXPECT_TRUE(correct->activeSelf());
  // The 64th frame after the completion brings the wait to exactly one second; 1/64 has no
  // rounding error in binary, so the boundary falls on this frame.
  Frame({0, 0});
  EXPECT_FALSE(correct->activeSelf());
  EXPECT_FALSE(incorrect->activeSelf());
}

// Leaves out one requirement at a time: the first case has a checker but no gestures, the second
// has gestures but no linked checker. Each runs in an engine of its own, so the first case cannot
// affect the second.
TEST_F(PracticeScreen, WarnsAndBuildsNothingWithoutGesturesOrChecker) {
  struct Case {
    bool noGestures;
    const char* warning;
  };
  const Case cases[] = {{true, "No gestures to check!"},
                        {false, "JoystickGestureChecker reference not linked in inspector."}};
  for (const Case& c : cases) {
    Engine e;
    GameObject* root = e.scene().CreateObject("List");
    GameObject* o = e.scene().CreateObject("Screen");
    o->SetActive(false);
    auto* s = o->AddComponent<JoystickGestureCheckerTest>();
    s->gestureListContentRoot = &root->transform();
    s->gestureListEntryTemplate = screen->gestureListEntryTemplate;
    auto* k = e.scene().CreateObject("Checker")->AddComponent<JoystickGestureChecker>();
    if (c.noGestures) {
      s->gestureChecker = k;
    } else {
      s->gesturesToCheck = {OnePoint("Right", {0.5f, 0})};
    }
    // Must exist before the screen is activated, or a warning raised on waking would be missed.
    LogCapture log;
    o->SetActive(true);
    e.RunFrame(kFrame);
    // Comparing the whole list also rules out a second message after the expected one.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{c.warning});
    EXPECT_EQ(log.entries().front().level, LogLevel::Warning);
    EXPECT_TRUE(root->children().empty());
    EXPECT_EQ(k->GestureInProgress(), nullptr);
  }
}

// Runs the gesture visualiser against a real checker that the tests feed by hand, with no input
// driver. The checker holds the stick position and target, and the visualiser turns them into
// knob, marker and trail positions on the next frame.
class Visualizer : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene& scene = engine.scene();
    checker = scene.CreateObject("Checker")->AddComponent<JoystickGestureChecker>();
    origin = scene.CreateObject("Origin");
    // Position, scale and depth all differ from their defaults, so a term dropped from the
    // placement formula changes the expected coordinates.
    origin->transform().SetPosition({10, 20, 5});
    origin->transform().SetLocalScale({2, 2, 1});
    knob = scene.CreateObject("Knob");
    knob->transform().SetLocalScale({0.5f, 0.5f, 1});
    target = scene.CreateObject("Target");
    GameObject* o = scene.CreateObject("Visualizer");
    // Inactive while its fields are filled in, so that it wakes with the checker, transforms and
    // trail settings already in place.
    o->SetActive(false);
    visualizer = o->AddComponent<JoystickGestureVisualizer>();
    visualizer->gestureChecker = checker;
    visualizer->stickPositionOrigin = &origin->transform();
    visualizer->stickPositionKnob = &knob->transform();
    visualizer->targetMarker = &target->transform();
    visualizer->showTrail = true;
    visualizer->trailMaterial = "Trail";
    o->SetActive(true);
    auto g = std::make_shared<JoystickGestureDefinition>();
    g->gestureName = "Right then up";
    g->gesturePath = {{0.5f, 0}, {0.5f, 0.5f}};
    gesture = g;
    checker->BeginChecking(gesture);
  }

  // Updates the checker before running the frame, so the visualiser draws this stick position and
  // not the previous one. Returns the number of trail points after that frame.
  std::size_t Feed(Vector2 stick) {
    checker->UpdateCheck(stick.x, stick.y);
    engine.RunFrame(kFrame);
    return static_cast<std::size_t>(visualizer->lineDrawer()->positionCount());
  }

  Engine engine;
  JoystickGestureChecker* checker = nullptr;
  JoystickGestureVisualizer* visualizer = nullptr;
  GameObject* origin = nullptr;
  GameObject* knob = nullptr;
  GameObject* target = nullptr;
  GestureDefinitionRef gesture;
};

TEST_F(Visualizer, AddsALineDrawerSetUpFromItsFields) {
  // SetUp adds no LineRenderer, so the one found here was added by the visualiser when it woke.
  LineRenderer* line = visualizer->lineDrawer();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line, visualizer->gameObject()->GetComponent<LineRenderer>());
  EXPECT_FALSE(line->castShadows);
  EXPECT_EQ(line->positionCount(), 0);
  EXPECT_EQ(line->material, "Trail");
  EXPECT_FLOAT_EQ(line->width, 1.5f);
}

TEST_F(Visualizer, DrawsKnobAndTargetScaledAboutTheOrigin) {
  Feed({0, 0});
  // This call only starts the gesture and measures no distance, so the first path point is still
  // the target when the marker is drawn.
  Feed({0.5f, -0.5f});
  // x = 10 + 2 * 0.5 * (0.5 + 1), y = 20 + 2 * -0.5 * 1.5, z = the origin's.
  EXPECT_EQ(knob->transform().position(), Vector3(11.5f, 18.5f, 5));
  EXPECT_EQ(target->transform().position(), Vector3(11.5f, 20, 5));  // target (0.5, 0)
}

TEST_F(Visualizer, TrailFollowsTheKnobAndRestartsAtTheCentreAfterAResult) {
  EXPECT_EQ(Feed({0, 0}), 1u);      // knob at the centre differs from the initial previous position
  EXPECT_EQ(Feed({0, 0}), 1u);      // a still knob adds nothing
  EXPECT_EQ(Feed({0.2f, 0}), 2u);   // started
  EXPECT_EQ(Feed({0.2f, 0}), 2u);
  EXPECT_EQ(Feed({0.45f, 0}), 3u);  // first point reached
  // (0.5, 0.45) is 0.05 from the last point, (0.5, 0.5), so the gesture completes and the
  // visualiser drops the trail in the same frame.
  EXPECT_EQ(Feed({0.5f, 0.45f}), 0u);  // completed: trail cleared
  EXPECT_TRUE(visualizer->waitingForNeutralStick());
  checker->BeginChecking(gesture);  // as the practice screen does
  // A new gesture alone does not resume the trail; the stick has to come back to the centre first,
  // or the new trail would begin where the last one ended.
  EXPECT_EQ(Feed({0.3f, 0.3f}), 0u);  // still off centre: nothing drawn
  EXPECT_EQ(Feed({0.1f, 0}), 0u);
  EXPECT_EQ(Feed({0, 0}), 1u);  // back at the centre: exactly one point there
  // The trail point lies at depth 4, one less than the origin's 5 at which the knob is drawn.
  EXPECT_EQ(visualizer->lineDrawer()->GetPosition(0), Vector3(10, 20, 4));
  EXPECT_FALSE(visualizer->waitingForNeutralStick());
  EXPECT_EQ(Feed({0.2f, 0}), 2u);
}

// Starts without a joystick and adds one later, so the visualiser has to keep looking after it has
// woken.
TEST(JoystickVisualizerTest, FollowsTheTaggedJoystickOrDrawsNothing) {
  Engine engine;
  GameObject* origin = engine.scene().CreateObject("Origin");
  origin->transform().SetPosition({1, 1, 0});
  GameObject* knob = engine.scene().CreateObject("Knob");
  // Depth 7 differs from the origin's 0, which shows at the end whose depth the knob keeps.
  knob->transform().SetPosition({0, 0, 7});
  GameObject* o = engine.scene().CreateObject("Visualizer");
  o->SetActive(false);
  auto* v = o->AddComponent<JoystickVisualizer>();
  v->stickPositionOrigin = &origin->transform();
  v->stickPositionKnob = &knob->transform();
  o->SetActive(true);
  engine.RunFrame(kFrame);
  EXPECT_EQ(knob->transform().position(), Vector3(0, 0, 7));  // no joystick: untouched

  GameObject* stick = engine.scene().CreateObject("Stick");
  stick->tag = "Joystick";
  stick->AddComponent<VirtualJoystick>()->SetDirection(Vector2(3, 4));
  engine.RunFrame(kFrame);
  EXPECT_EQ(v->joystick, stick->GetComponent<VirtualJoystick>());
  // Clamped to (0.6, 0.8), scaled by (1 + 1), at the knob's original depth.
  EXPECT_NEAR(knob->transform().position().x, 1 + 0.6f * 2, 1e-5f);
  EXPECT_NEAR(knob->transform().position().y, 1 + 0.8f * 2, 1e-5f);
  EXPECT_EQ(knob->transform().position().z, 7);
}

// Connects a detector, the demo screen and a stack with a header row. Each recognised gesture
// should add a copy of the template row to the stack, so the tests judge detection by the stack's
// children.
class DetectionScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetInputDriver(&axes);
    Scene& scene = engine.scene();
    GameObject* d = scene.CreateObject("Detector");
    // Kept inactive until its gesture list is set, so that the list is complete when the detector
    // wakes.
    d->SetActive(false);
    detector = d->AddComponent<ContinuousJoystickGestureChecker>();
    detector->debug = false;
    detector->gesturesToDetect = {OnePoint("Right", NubblyInput::NodeInnerRight(), true),
                                  OnePoint("Left", NubblyInput::NodeInnerLeft())};
    d->SetActive(true);

    GameObject* templates = scene.CreateObject("Templates");
    templates->SetActive(false);
    GameObject* row = scene.CreateObject("DetectedRow", templates);
    row->AddComponent<DetectedGestureListEntry>()->detectedGestureIcon = row->AddComponent<Image>();

    stack = scene.CreateObject("Stack");
    // The header holds index 0 throughout, which is why the newest row is expected at index 1.
    scene.CreateObject("Header", stack);

    GameObject* s = scene.CreateObject("Screen");
    s->SetActive(false);
    demo = s->AddComponent<ReverseDetectionDemo>();
    demo->checker = detector;
    demo->gestureStackContentRoot = &stack->transform();
    demo->detectedGestureListEntryTemplate = row;
    s->SetActive(true);
  }

  // Taps the stick to a node and lets it go: the return to the centre confirms the tap.
  void Tap(Vector2 node) {
    // Each tap takes two frames, one on the node and one at the centre; without the second the
    // gesture would stay unconfirmed and no row would appear.
    axes.stick = node;
    engine.RunFrame(kFrame);
    axes.stick = {0, 0};
    engine.RunFrame(kFrame);
  }

  Engine engine;
  Axes axes;
  ContinuousJoystickGestureChecker* detector = nullptr;
  ReverseDetectionDemo* demo = nullptr;
  GameObject* stack = nullptr;
};

TEST_F(DetectionScreen, StacksNewestSecondAndKeepsAtMostThirteen) {
  Tap(NubblyInput::NodeInnerRight());
  ASSERT_EQ(stack->children().size(), 2u);
  EXPECT_EQ(stack->children()[0]->name, "Header");
  auto* newest = stack->children()[1]->GetComponent<DetectedGestureListEntry>();
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->detectedGestureIcon->sprite, "icons/Right.png");

  // One row from the first tap and eleven here, plus the header, fill the stack to exactly 13
  // without dropping anything.
  for (int i = 0; i < 11; ++i) Tap(NubblyInput::NodeInnerRight());
  ASSERT_EQ(stack->children().size(), 13u);
  // The last child is the row from the very first tap. The pointer is only compared by address
  // afterwards, never dereferenced, because that row is expected to be gone.
  GameObject* oldest = stack->children()[12];
  Tap(NubblyInput::NodeInnerLeft());  // a gesture without a picture
  ASSERT_EQ(stack->children().size(), 13u);
  EXPECT_EQ(stack->children()[0]->name, "Header");
  EXPECT_EQ(stack->children()[1]->GetComponent<DetectedGestureListEntry>()->detectedGestureIcon->sprite, "");
  for (GameObject* c : stack->children()) EXPECT_NE(c, oldest);
  for (int i = 0; i < 5; ++i) Tap(NubblyInput::NodeInnerRight());
  EXPECT_EQ(stack->children().size(), 13u);
}

TEST_F(DetectionScreen, PrefersTheTaggedJoystickOverTheAxesAndStopsListeningWhenDisabled) {
  GameObject* stick = engine.scene().CreateObject("Stick");
  stick->tag = "Joystick";
  auto* joystick = stick->AddComponent<VirtualJoystick>();
  // The axes stay on the left node and never return to the centre, so they could not confirm a
  // tap; the single new row must come from the joystick.
  axes.stick = NubblyInput::NodeInnerLeft();  // ignored once a joystick is found
  joystick->SetDirection(NubblyInput::NodeInnerRight());
  engine.RunFrame(kFrame);
  joystick->SetDirection({0, 0});
  engine.RunFrame(kFrame);
  ASSERT_EQ(stack->children().size(), 2u);
  EXPECT_EQ(demo->joystick, joystick);

  demo->gameObject()->SetActive(false);
  // The same tap, fed straight to the detector, which is still active. An unchanged stack shows
  // that the disabled screen no longer reacts to its event.
  detector->UpdateCheck(0.5f, 0);
  detector->UpdateCheck(0, 0);
  engine.RunFrame(kFrame);
  EXPECT_EQ(stack->children().size(), 2u);
}

}  // namespace
