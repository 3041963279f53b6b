// `ragbrawl gestures detect|practice`: replays a recorded stick trace through
// the continuous detector or the practice screen, headless, one rendered frame
// per trace row, and prints what the recogniser reports. Lets a designer check a
// gesture set against real stick recordings before it goes into a level.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/GestureDefinitionLoader.h"
#include "gestures/DemoGestureListEntry.h"
#include "gestures/JoystickGestureChecker.h"
#include "gestures/JoystickGestureCheckerTest.h"
#include "gestures/StickTrace.h"

namespace {

constexpr const char* kUsage =
    "usage: ragbrawl gestures detect --gestures FILE --trace FILE [--arrival A] [--traversal T] [--json]\n"
    "       ragbrawl gestures practice --gestures FILE --trace FILE\n"
    "A trace is CSV with the header t,x,y (seconds, raw stick axes), one rendered frame per row.\n";

int Fail(const std::string& message, bool usage = false) {
  std::cerr << "ragbrawl gestures: " << message << '\n';
  if (usage) std::cerr << kUsage;
  return 2;
}

std::string FormatSeconds(double t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", t);
  return buffer;
}

struct Options {
  std::string command;
  std::optional<std::string> gestures, trace, arrival, traversal;
  bool json = false;
};

// Parses a number option within the editor's slider range.
std::optional<float> RangedNumber(const std::string& option, const std::string& text, float lo, float hi,
                                  std::string& error) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
    error = "option " + option + ": not a number: \"" + text + "\"";
    return std::nullopt;
  }
  if (value < lo || value > hi) {
    char range[64];
    std::snprintf(range, sizeof range, "%g .. %g", static_cast<double>(lo), static_cast<double>(hi));
    error = "option " + option + ": " + text + " is outside " + range;
    return std::nullopt;
  }
  return static_cast<float>(value);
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
    gestures = Nubbly::LoadGestureDefinitions(*o.gestures);
    rows = Nubbly::LoadStickTrace(*o.trace);
    return true;
  } catch (const Nubbly::GestureFileError& e) {
    error = e.what();
    return false;
  }
}

int RunDetect(const Options& o) {
  std::string error;
  std::optional<float> arrival, traversal;
  if (o.arrival && !(arrival = RangedNumber("--arrival", *o.arrival, 0.01f, 0.5f, error))) return Fail(error);
  if (o.traversal && !(traversal = RangedNumber("--traversal", *o.traversal, 0.25f, 1.5f, error))) return Fail(error);

  std::vector<Nubbly::GestureDefinitionRef> gestures;
  std::vector<Nubbly::StickTraceRow> rows;
  if (!LoadFiles(o, gestures, rows, error)) return Fail(error);
  for (const auto& g : gestures) {
    for (std::size_t p = 0; p < g->gesturePath.size(); ++p) {
      if (!Nubbly::IsTableNode(g->gesturePath[p])) {
        std::cerr << "ragbrawl gestures: warning: " << *o.gestures << ": \"" << g->gestureName << "\" point " << p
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

int RunPractice(const Options& o) {
  if (o.arrival || o.traversal || o.json) return Fail("practice takes only --gestures and --trace", true);
  std::string error;
  std::vector<Nubbly::GestureDefinitionRef> gestures;
  std::vector<Nubbly::StickTraceRow> rows;
  if (!LoadFiles(o, gestures, rows, error)) return Fail(error);
  if (gestures.empty()) return Fail(*o.gestures + ": no gestures to practise");

  Engine engine;
  Log::SetMinimumLevel(LogLevel::Warning);
  PracticeScene practice = BuildPracticeScene(engine.scene(), gestures);

  double rowTime = 0.0;
  // Added before the screen subscribes, so these run first and still see the
  // gesture the event is about (the screen then moves on or repeats it).
  auto print = [&](const char* what) {
    const auto index = static_cast<std::size_t>(practice.screen->CurrentGestureIndex());
    std::cout << "t=" << FormatSeconds(rowTime) << ' ' << what << ' ' << gestures[index]->gestureName << '\n';
  };
  practice.checker->OnGestureInputStarted.Add([&] { print("started"); });
  practice.checker->OnGestureFailed.Add([&] { print("failed"); });
  practice.checker->OnGestureCompleted.Add([&] { print("completed"); });
  practice.screen->gameObject()->SetActive(true);
  Replay(engine, rows, [&](std::size_t i) { rowTime = rows[i].t; });
  return 0;
}

}  // namespace

int RunGesturesCommand(int argc, char** argv) {
  int i = 0;
  if (i < argc && std::string_view(argv[i]) == "gestures") ++i;
  if (i >= argc) return Fail("missing subcommand", true);
  Options o;
  o.command = argv[i++];
  if (o.command == "--help" || o.command == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (o.command != "detect" && o.command != "practice") return Fail("unknown subcommand \"" + o.command + "\"", true);
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      o.json = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    std::optional<std::string>* target = nullptr;
    if (arg == "--gestures") target = &o.gestures;
    else if (arg == "--trace") target = &o.trace;
    else if (arg == "--arrival") target = &o.arrival;
    else if (arg == "--traversal") target = &o.traversal;
    else return Fail("unknown option \"" + std::string(arg) + "\"", true);
    if (i + 1 >= argc) return Fail("option " + std::string(arg) + " needs a value", true);
    *target = argv[++i];
  }
  if (!o.gestures) return Fail("missing --gestures FILE", true);
  if (!o.trace) return Fail("missing --trace FILE", true);
  return o.command == "detect" ? RunDetect(o) : RunPractice(o);
}
