// `ragbrawl bridge`: builds one bridge with the generator under an object at the
// origin, headless, and prints its layout as JSON; with --simulate it also runs
// the physics for a while and reports where the planks ended up and how far any
// hinge pulled apart, so a designer can check that a rope bridge hangs from its
// ends and stays in one piece.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli/CommandLine.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Module.h"
#include "engine/physics/Module.h"
#include "engine/Prelude.h"
#include "props/HingeDriftProbe.h"
#include "props/Module.h"
#include "props/PhysicsSeam.h"
#include "props/plankton.h"

namespace {

// Builds a bridge in a headless engine and describes it as one JSON object, which is either
// printed as it is or turned into text. The generator component gets its settings first and does
// its work during a single engine frame, after which the planks and posts are found by name among
// its child objects. With --simulate the same scene then runs on while a probe watches the hinges,
// and the results join the same object. Both output forms thus show the same rounded numbers.
const char* kUsage =
    "usage: ragbrawl bridge [--planks N] [--gap G] [--width W] [--rigid] [--no-rails] [--no-posts]\n"
    "                       [--rotate-y DEGREES] [--simulate SECONDS] [--json]\n"
    "  Builds one bridge with the generator under an object at the origin and prints its layout:\n"
    "  every plank, rail and end post at its world position in metres.\n"
    "  --planks    number of planks, 1 .. 10000 (default 50)\n"
    "  --gap       metres from one plank to the next, above 0 and at most 100 (default 1)\n"
    "  --width     plank width in metres, above 0 and at most 100 (default 4)\n"
    "  --rigid     a rigid platform instead of a rope bridge\n"
    "  --no-rails, --no-posts   leave out the hand rails or the end posts\n"
    "  --rotate-y  turns the generator object about the vertical axis, -360 .. 360 degrees\n"
    "  --simulate  then runs the physics for SECONDS of game time (0 .. 3600) and adds where\n"
    "              every plank ended up and the largest gap any hinge opened, in metres\n";

int Fail(const std::string& message) { return cli::Fail("bridge", message); }

// The defaults are repeated in the usage text and must be changed together with it. An unset
// simulate skips the physics run, whereas 0 still adds the final positions and the hinge gap to
// the output.
struct Options {
  int planks = 50;
  float gap = 1.0f;
  float width = 4.0f;
  bool rigid = false;
  bool rails = true;
  bool posts = true;
  float rotateY = 0.0f;
  std::optional<double> simulate;
  bool json = false;
};

// Returns the exit code when the command should stop here (help, version, bad flags).
std::optional<int> Parse(int argc, char** argv, Options& o) {
  // The flags are negative but the options are positive, so they are read into locals and inverted
  // once parsing has succeeded.
  bool noRails = false, noPosts = false;
  cli::CommandLine cl("bridge", kUsage);
  cl.Integer("--planks", o.planks, 1, 10000)
      .Real("--gap", o.gap, cli::Above(0), 100)
      .Real("--width", o.width, cli::Above(0), 100)
      .Flag("--rigid", o.rigid)
      .Flag("--no-rails", noRails)
      .Flag("--no-posts", noPosts)
      .Real("--rotate-y", o.rotateY, -360, 360)
      .Real("--simulate", o.simulate, 0, 3600)
      .Flag("--json", o.json);
  if (auto exit = cl.Parse(argc, argv)) return exit;
  o.rails = !noRails;
  o.posts = !noPosts;
  return std::nullopt;
}

// Rounds to four decimals, a tenth of a millimetre. Adding 0.0 turns a negative zero into a plain
// one: -0.00001 rounds to -0.0, which would otherwise print with its sign.
double Round(float v) { return std::round(static_cast<double>(v) * 1e4) / 1e4 + 0.0; }
nlohmann::ordered_json Position(const Vector3& p) { return nlohmann::ordered_json::array({Round(p.x), Round(p.y), Round(p.z)}); }

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// Borrowed pointers to objects in the engine's scene, usable only while that engine and the
// objects live.
struct Layout {
  std::vector<GameObject*> planks;
  std::vector<GameObject*> posts;
};

// Looks at direct children only and sorts them by name prefix, keeping their order; children with
// other names are left out. The prefixes must match the names the generator gives.
Layout ReadLayout(GameObject& generator) {
  Layout l;
  for (GameObject* c : generator.children()) {
    if (StartsWith(c->name, "Plank")) l.planks.push_back(c);
    else if (StartsWith(c->name, "Endpost")) l.posts.push_back(c);
  }
  return l;
}

// Works from the finished JSON object alone, so a key renamed in RunBridgeCommand has to be
// renamed here too.
void PrintText(const nlohmann::ordered_json& r) {
  std::cout << r["name"].get<std::string>() << ": " << r["planks"].size() << " planks, " << r["rails"].size()
            << " rails, " << r["end_posts"].size() << " end posts (world positions in metres)\n";
  for (const auto& p : r["planks"]) {
    std::cout << "  " << p["name"].get<std::string>() << " at " << p["position"].dump()
              << (p["kinematic"].get<bool>() ? " kinematic" : "");
    // Null stands for a plank without a hinge or with a hinge that has no connected body.
    if (!p["hangs_from"].is_null()) std::cout << " hangs from " << p["hangs_from"].get<std::string>();
    std::cout << '\n';
  }
  for (const auto& p : r["rails"]) std::cout << "  rail " << p["name"].get<std::string>() << " at " << p["position"].dump() << '\n';
  for (const auto& p : r["end_posts"]) std::cout << "  post " << p["name"].get<std::string>() << " at " << p["position"].dump() << '\n';
  // The three simulation keys are added together, so testing one of them is enough.
  if (r.contains("final_positions")) {
    std::cout << "after " << r["simulated_seconds"].dump() << " s of simulation:\n";
    for (const auto& [name, position] : r["final_positions"].items())
      std::cout << "  " << name << " at " << position.dump() << '\n';
    std::cout << "  largest hinge gap " << r["max_hinge_drift"].dump() << " m\n";
  }
}

}  // namespace

int RunBridgeCommand(int argc, char** argv) {
  Options o;
  if (auto exit = Parse(argc, argv, o)) return *exit;
  RegisterEngineTypes();
  RegisterPhysicsTypes();
  RegisterPropsTypes();

  Engine engine;
  GameObject* generator = engine.scene().CreateObject("SpanwrightGenerator");
  generator->transform().SetRotation(Euler(0, o.rotateY, 0));
  auto* gen = generator->AddComponent<Spanwright::plankton>();
  // The settings must be in place before RunFrame, because the bridge is built during that frame.
  gen->plankNumber = o.planks;
  gen->_plankGap = o.gap;
  gen->plankWidth = o.width;
  gen->rigidPlatform = o.rigid;
  gen->includeHandRails = o.rails;
  gen->includeEndPosts = o.posts;

  // Capturing starts before the frame so that an error logged by the generator can become the
  // command's own message.
  LogCapture log;
  engine.RunFrame();
  // A generator component still present after the frame means that the build did not finish. The
  // first logged error explains why, with a general message if there was none.
  if (generator->GetComponent<Spanwright::plankton>()) {
    for (const auto& e : log.entries())
      if (e.level == LogLevel::Error) return Fail(e.message);
    return Fail("the bridge was not built");
  }

  const Layout layout = ReadLayout(*generator);
  nlohmann::ordered_json r;
  r["name"] = generator->name;
  // Positions are world positions (the generator object may be turned), lengths in metres.
  r["units"] = "world positions and lengths in metres, time in seconds";
  r["planks"] = nlohmann::ordered_json::array();
  for (GameObject* p : layout.planks) {
    nlohmann::ordered_json j;
    j["name"] = p->name;
    j["position"] = Position(p->transform().position());
    auto* rb = p->GetComponent<Rigidbody>();
    // A plank without a Rigidbody is reported as not kinematic.
    j["kinematic"] = rb && IsKinematic(*rb);
    GameObject* from = nullptr;
    if (auto* h = p->GetComponent<HingeJoint>())
      if (Rigidbody* body = ConnectedBody(*h)) from = body->gameObject();
    // A default-built JSON value is null, so the key is present for every plank, attached or not.
    j["hangs_from"] = from ? nlohmann::ordered_json(from->name) : nlohmann::ordered_json();
    r["planks"].push_back(j);
  }
  // Every hand rail the planks carry, found by name under each plank (the
  // generator moves the end planks' rail tops of a rope bridge; a rigid one
  // keeps them where the template put them).
  r["rails"] = nlohmann::ordered_json::array();
  for (GameObject* p : layout.planks)
    for (const char* side : {"LeftRail", "RightRail"})
      if (Transform* t = p->transform().Find(side))
        r["rails"].push_back({{"name", p->name + "/" + side}, {"position", Position(t->position())}});
  r["end_posts"] = nlohmann::ordered_json::array();
  for (GameObject* p : layout.posts) r["end_posts"].push_back({{"name", p->name}, {"position", Position(p->transform().position())}});

  if (o.simulate) {
    // The probe records the planks before the physics runs, giving its later measurements a
    // starting state to compare with.
    HingeDriftProbe probe;
    probe.Capture(layout.planks);
    float drift = probe.Measure();
    // Keeps the largest value over all frames, since a hinge may open and close again before the
    // run ends. The callback refers to the local probe and drift, so it is cleared after the run,
    // before they go out of scope while the engine lives on.
    engine.onFrameEnd = [&] { drift = std::max(drift, probe.Measure()); };
    engine.RunGameSeconds(*o.simulate);
    engine.onFrameEnd = nullptr;
    r["simulated_seconds"] = *o.simulate;
    nlohmann::ordered_json finals = nlohmann::ordered_json::object();
    for (GameObject* p : layout.planks) finals[p->name] = Position(p->transform().position());
    r["final_positions"] = finals;
    // Six decimals instead of the four used for positions, so tiny gaps stay visible: 0.0000123 m
    // is reported as 0.000012 rather than 0.
    r["max_hinge_drift"] = std::round(static_cast<double>(drift) * 1e6) / 1e6;
  }

  if (o.json) std::cout << r.dump() << '\n';
  else PrintText(r);
  return 0;
}
