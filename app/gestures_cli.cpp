// `ragbrawl gestures detect|practice`: replays a recorded stick trace through
// the continuous detector or the practice screen, headless, one rendered frame
// per trace row, and prints what the recogniser reports. Lets a designer check a
// gesture set against real stick recordings before it goes into a level.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli/CommandLine.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/GestureDefinitionLoader.h"
#include "gestures/DemoGestureListEntry.h"
#include "gestures/JoystickGestureChecker.h"
#include "gestures/JoystickGestureCheckerTest.h"
#include "gestures/StickTrace.h"

namespace {

constexpr const char* kDetectUsage =
    "usage: ragbrawl gestures detect --gestures FILE --trace FILE [--arrival A] [--traversal T] [--json]\n"
    "  Replays the stick trace through the continuous detector and prints every detection.\n"
    "  --arrival    how close to a node counts as reaching it, 0.01 .. 0.5 (the detector's default otherwise)\n"
    "  --traversal  seconds allowed from one node to the next, 0.25 .. 1.5\n";
constexpr const char* kPracticeUsage =
    "usage: ragbrawl gestures practice --gestures FILE --trace FILE [--gesture NAME] [--json]\n"
    "  Replays the stick trace through the practice screen, starting at gesture NAME (default:\n"
    "  the set's first) and moving through the set as the screen does, and prints every\n"
    "  started / failed / completed attempt.\n";
const std::string kUsage = std::string(kDetectUsage) + kPracticeUsage +
                           "A trace is CSV with the header t,x,y (seconds, raw stick axes), one rendered frame per row.\n";

std::string FormatSeconds(double t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", t);
  return buffer;
}

struct Options {
  std::string gestures, trace;
  bool json = false;
};

// The options both subcommands share.
void AddFileOptions(cli::CommandLine& cl, Options& o) {
  cl.Text("--gestures", o.gestures).Required().Text("--trace", o.trace).Required().Flag("--json", o.json);
}

// Feeds the trace rows as the frame's "Horizontal" / "Vertical" axes and as the
// on-screen stick, one row per rendered frame.
class TraceInput : public InputDriver {
 public:
  explicit TraceInput(const std::vector<Nubbly::StickTraceRow>& rows) : rows_(rows) {}
  void Poll(InputFrame& next, double, long long) override {
    const auto& row = rows_[index_];
    next.axes["Horizontal"] = row.x;
    next.axes["Vertical"] = row.y;
    next.stick = Vector2(row.x, row.y);
  }
  void Advance() { ++index_; }

 private:
  const std::vector<Nubbly::StickTraceRow>& rows_;
  std::size_t index_ = 0;
};

// Calls the detector once per frame with the frame's axes, as the detection
// screen would, but without any screen around it.
class TraceDetectorDriver : public Component {
  RB_COMPONENT(TraceDetectorDriver)

 public:
  Nubbly::ContinuousJoystickGestureChecker* detector = nullptr;
  void Update() override {
    if (detector) detector->UpdateCheck(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
  }
};

// Runs the engine over the trace: frame i lasts the time since row i - 1.
template <class OnRow>
void Replay(Engine& engine, const std::vector<Nubbly::StickTraceRow>& rows, OnRow&& onRow) {
  TraceInput input(rows);
  engine.SetInputDriver(&input);
  // A trace may pause for longer than the engine's usual cap on one frame's game
  // time; the gaps are part of what is being replayed.
  engine.clock().maximumDeltaTime = 1e9f;
  const std::vector<float> frameTimes = Nubbly::StickTraceFrameTimes(rows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    onRow(i);
    engine.RunFrame(frameTimes[i]);
    input.Advance();
  }
  engine.SetInputDriver(nullptr);
}

// The gesture set and the stick trace both commands replay.
bool LoadFiles(const Options& o, std::vector<Nubbly::GestureDefinitionRef>& gestures,
               std::vector<Nubbly::StickTraceRow>& rows, std::string& error) {
  try {
    gestures = Nubbly::LoadGestureDefinitions(o.gestures);
    rows = Nubbly::LoadStickTrace(o.trace);
    return true;
  } catch (const Nubbly::GestureFileError& e) {
    error = e.what();
    return false;
  }
}

int RunDetect(int argc, char** argv) {
  Options o;
  std::optional<float> arrival, traversal;
  cli::CommandLine cl("gestures detect", kDetectUsage);
  AddFileOptions(cl, o);
  // The ranges of the detector's editor sliders.
  cl.Real("--arrival", arrival, 0.01, 0.5).Real("--traversal", traversal, 0.25, 1.5);
  if (auto exit = cl.Parse(argc, argv)) return *exit;

  std::string error;
  std::vector<Nubbly::GestureDefinitionRef> gestures;
  std::vector<Nubbly::StickTraceRow> rows;
  if (!LoadFiles(o, gestures, rows, error)) return cl.Fail(error);
  for (const auto& g : gestures) {
    for (std::size_t p = 0; p < g->gesturePath.size(); ++p) {
      if (!Nubbly::IsTableNode(g->gesturePath[p])) {
        std::cerr << "ragbrawl gestures detect: warning: " << o.gestures << ": \"" << g->gestureName << "\" point " << p
                  << " is not a stick node; the gesture can never be detected\n";
        break;
      }
    }
  }

  Engine engine;
  Log::SetMinimumLevel(LogLevel::Warning);  // the detector's progress messages are not the output
  GameObject* object = engine.scene().CreateObject("GestureDetector");
  object->SetActive(false);  // configure before the detector wakes up
  auto* detector = object->AddComponent<Nubbly::ContinuousJoystickGestureChecker>();
  detector->gesturesToDetect = gestures;
  detector->debug = false;
  if (arrival) detector->arrivalDistance = *arrival;
  if (traversal) detector->nodeTraversalTime = *traversal;
  object->AddComponent<TraceDetectorDriver>()->detector = detector;
  object->SetActive(true);

  struct Detection {
    double t;
    std::string name;
  };
  std::vector<Detection> detections;
  double rowTime = 0.0;
  detector->OnGestureDetected.Add(
      [&](const Nubbly::JoystickGestureDefinition& g) { detections.push_back({rowTime, g.gestureName}); });
  Replay(engine, rows, [&](std::size_t i) { rowTime = rows[i].t; });

  if (o.json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& d : detections) out.push_back({{"t", d.t}, {"gesture", d.name}});
    std::cout << out.dump(2) << '\n';
  } else {
    for (const auto& d : detections) std::cout << "t=" << FormatSeconds(d.t) << ' ' << d.name << '\n';
  }
  return 0;
}

// A headless practice screen: the checker, the screen and the list it fills, a
// row template, and the feedback icons. The screen reads the trace through the
// "Horizontal" / "Vertical" axes since no on-screen joystick is linked.
struct PracticeScene {
  Nubbly::JoystickGestureChecker* checker = nullptr;
  Nubbly::JoystickGestureCheckerTest* screen = nullptr;
};

PracticeScene BuildPracticeScene(Scene& scene, const std::vector<Nubbly::GestureDefinitionRef>& gestures) {
  PracticeScene p;
  p.checker = scene.CreateObject("GestureChecker")->AddComponent<Nubbly::JoystickGestureChecker>();

  GameObject* templates = scene.CreateObject("Templates");
  templates->SetActive(false);
  GameObject* row = scene.CreateObject("GestureRow", templates);
  auto* entry = row->AddComponent<Nubbly::DemoGestureListEntry>();
  entry->gestureNameLabel = scene.CreateObject("Label", row)->AddComponent<Text>();
  entry->currentGestureIcon = scene.CreateObject("CurrentMarker", row);
  entry->currentGestureIcon->SetActive(false);

  GameObject* ui = scene.CreateObject("PracticeScreen");
  ui->SetActive(false);  // wired up before it wakes
  GameObject* panel = scene.CreateObject("CurrentGesture", ui);
  panel->SetActive(false);
  GameObject* list = scene.CreateObject("GestureList", ui);
  GameObject* correct = scene.CreateObject("CorrectIcon", ui);
  GameObject* incorrect = scene.CreateObject("IncorrectIcon", ui);
  correct->SetActive(false);
  incorrect->SetActive(false);

  p.screen = ui->AddComponent<Nubbly::JoystickGestureCheckerTest>();
  p.screen->gestureChecker = p.checker;
  p.screen->currentGesture = panel;
  p.screen->currentGestureIcon = panel->AddComponent<Image>();
  p.screen->gestureListEntryTemplate = row;
  p.screen->gestureListContentRoot = &list->transform();
  p.screen->correctIcon = correct;
  p.screen->incorrectIcon = incorrect;
  p.screen->gesturesToCheck = gestures;
  return p;
}

int RunPractice(int argc, char** argv) {
  Options o;
  std::optional<std::string> start;
  cli::CommandLine cl("gestures practice", kPracticeUsage);
  AddFileOptions(cl, o);
  cl.Text("--gesture", start);
  if (auto exit = cl.Parse(argc, argv)) return *exit;

  std::string error;
  std::vector<Nubbly::GestureDefinitionRef> gestures;
  std::vector<Nubbly::StickTraceRow> rows;
  if (!LoadFiles(o, gestures, rows, error)) return cl.Fail(error);
  if (gestures.empty()) return cl.Fail(o.gestures + ": no gestures to practise");
  if (start) {
    // The screen always begins with its list's first entry and walks on in
    // order, wrapping; starting elsewhere is the same walk begun at that entry.
    auto it = std::find_if(gestures.begin(), gestures.end(), [&](const auto& g) { return g->gestureName == *start; });
    if (it == gestures.end()) {
      std::string names;
      for (const auto& g : gestures) names += (names.empty() ? "'" : ", '") + g->gestureName + "'";
      return cl.Fail(o.gestures + ": no gesture named '" + *start + "' (the set has " + names + ")");
    }
    std::rotate(gestures.begin(), it, gestures.end());
  }

  Engine engine;
  Log::SetMinimumLevel(LogLevel::Warning);
  PracticeScene practice = BuildPracticeScene(engine.scene(), gestures);

  struct Attempt {
    double t;
    const char* event;
    std::string gesture;
  };
  std::vector<Attempt> attempts;
  double rowTime = 0.0;
  // Added before the screen subscribes, so these run first and still see the
  // gesture the event is about (the screen then moves on or repeats it).
  auto note = [&](const char* what) {
    const auto index = static_cast<std::size_t>(practice.screen->CurrentGestureIndex());
    attempts.push_back({rowTime, what, gestures[index]->gestureName});
  };
  practice.checker->OnGestureInputStarted.Add([&] { note("started"); });
  practice.checker->OnGestureFailed.Add([&] { note("failed"); });
  practice.checker->OnGestureCompleted.Add([&] { note("completed"); });
  practice.screen->gameObject()->SetActive(true);
  Replay(engine, rows, [&](std::size_t i) { rowTime = rows[i].t; });

  if (o.json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& a : attempts) out.push_back({{"t", a.t}, {"event", a.event}, {"gesture", a.gesture}});
    std::cout << out.dump(2) << '\n';
  } else {
    for (const auto& a : attempts) std::cout << "t=" << FormatSeconds(a.t) << ' ' << a.event << ' ' << a.gesture << '\n';
  }
  return 0;
}

}  // namespace

int RunGesturesCommand(int argc, char** argv) {
  return cli::RunSubcommand("gestures", kUsage, argc, argv, {{"detect", RunDetect}, {"practice", RunPractice}});
}
