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

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Module.h"
#include "engine/physics/Module.h"
#include "props/HingeDriftProbe.h"
#include "props/Module.h"
#include "props/PhysicsSeam.h"
#include "props/plankton.h"

namespace {

const std::string kUsageLine =
    "usage: ragbrawl bridge [--planks N] [--gap G] [--width W] [--rigid] [--no-rails] [--no-posts] "
    "[--rotate-y DEGREES] [--simulate SECONDS] [--json]";

int Fail(const std::string& message) {
  std::cerr << "ragbrawl bridge: " << message << '\n';
  return 2;
}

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

bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}

// Returns an error message, or nothing when the flags are good.
std::optional<std::string> Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    double v = 0;
    if (flag == "--rigid") o.rigid = true;
    else if (flag == "--no-rails") o.rails = false;
    else if (flag == "--no-posts") o.posts = false;
    else if (flag == "--json") o.json = true;
    else if (flag == "--planks" || flag == "--gap" || flag == "--width" || flag == "--rotate-y" || flag == "--simulate") {
      if (!value(text)) return flag + " needs a value";
      if (!ParseNumber(text, v)) return flag + ": not a number: \"" + text + "\"";
      if (flag == "--planks") {
        if (v != std::floor(v) || v < 1 || v > 10000) return "--planks: needs a whole number from 1 to 10000, got " + text;
        o.planks = static_cast<int>(v);
      } else if (flag == "--gap") {
        if (v <= 0 || v > 100) return "--gap: needs a number above 0 and at most 100, got " + text;
        o.gap = static_cast<float>(v);
      } else if (flag == "--width") {
        if (v <= 0 || v > 100) return "--width: needs a number above 0 and at most 100, got " + text;
        o.width = static_cast<float>(v);
      } else if (flag == "--rotate-y") {
        o.rotateY = static_cast<float>(v);
      } else {
        if (v < 0 || v > 3600) return "--simulate: needs seconds from 0 to 3600, got " + text;
        o.simulate = v;
      }
    } else {
      return "unknown option \"" + flag + "\"";
    }
  }
  return std::nullopt;
}

double Round(float v) { return std::round(static_cast<double>(v) * 1e4) / 1e4 + 0.0; }
nlohmann::ordered_json Position(const Vector3& p) { return nlohmann::ordered_json::array({Round(p.x), Round(p.y), Round(p.z)}); }

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

struct Layout {
  std::vector<GameObject*> planks;
  std::vector<GameObject*> posts;
};

Layout ReadLayout(GameObject& generator) {
  Layout l;
  for (GameObject* c : generator.children()) {
    if (StartsWith(c->name, "Plank")) l.planks.push_back(c);
    else if (StartsWith(c->name, "Endpost")) l.posts.push_back(c);
  }
  return l;
}

void PrintText(const nlohmann::ordered_json& r) {
  std::cout << r["name"].get<std::string>() << ": " << r["planks"].size() << " planks, " << r["rails"].size()
            << " moved rail tops, " << r["end_posts"].size() << " end posts\n";
  for (const auto& p : r["planks"]) {
    std::cout << "  " << p["name"].get<std::string>() << " at " << p["position"].dump()
              << (p["kinematic"].get<bool>() ? " kinematic" : "");
    if (!p["hangs_from"].is_null()) std::cout << " hangs from " << p["hangs_from"].get<std::string>();
    std::cout << '\n';
  }
  for (const auto& p : r["rails"]) std::cout << "  rail " << p["name"].get<std::string>() << " at " << p["position"].dump() << '\n';
  for (const auto& p : r["end_posts"]) std::cout << "  post " << p["name"].get<std::string>() << " at " << p["position"].dump() << '\n';
  if (r.contains("max_hinge_drift")) std::cout << "  max hinge drift " << r["max_hinge_drift"].dump() << '\n';
}

}  // namespace

int RunBridgeCommand(int argc, char** argv) {
  Options o;
  if (auto error = Parse(argc, argv, o)) {
    return Fail(*error + " (" + kUsageLine + ")");
  }
  RegisterEngineTypes();
  RegisterPhysicsTypes();
  RegisterPropsTypes();

  Engine engine;
  GameObject* generator = engine.scene().CreateObject("SpanwrightGenerator");
  generator->transform().SetRotation(Euler(0, o.rotateY, 0));
  auto* gen = generator->AddComponent<Spanwright::plankton>();
  gen->plankNumber = o.planks;
  gen->_plankGap = o.gap;
  gen->plankWidth = o.width;
  gen->rigidPlatform = o.rigid;
  gen->includeHandRails = o.rails;
  gen->includeEndPosts = o.posts;

  LogCapture log;
  engine.RunFrame();
  if (generator->GetComponent<Spanwright::plankton>()) {
    for (const auto& e : log.entries())
      if (e.level == LogLevel::Error) return Fail(e.message);
    return Fail("the bridge was not built");
  }

  const Layout layout = ReadLayout(*generator);
  nlohmann::ordered_json r;
  r["name"] = generator->name;
  r["planks"] = nlohmann::ordered_json::array();
  for (GameObject* p : layout.planks) {
    nlohmann::ordered_json j;
    j["name"] = p->name;
    j["position"] = Position(p->transform().position());
    auto* rb = p->GetComponent<Rigidbody>();
    j["kinematic"] = rb && IsKinematic(*rb);
    GameObject* from = nullptr;
    if (auto* h = p->GetComponent<HingeJoint>())
      if (Rigidbody* body = ConnectedBody(*h)) from = body->gameObject();
    j["hangs_from"] = from ? nlohmann::ordered_json(from->name) : nlohmann::ordered_json();
    r["planks"].push_back(j);
  }
  r["rails"] = nlohmann::ordered_json::array();
  if (o.rails && !o.rigid && !layout.planks.empty()) {
    std::vector<std::string> paths = {"PlankFirst/LeftRail", "PlankFirst/RightRail"};
    if (o.planks >= 2) {
      paths.push_back("PlankLast/LeftRail");
      paths.push_back("PlankLast/RightRail");
    }
    for (const auto& path : paths)
      if (Transform* t = generator->transform().Find(path))
        r["rails"].push_back({{"name", path}, {"position", Position(t->position())}});
  }
  r["end_posts"] = nlohmann::ordered_json::array();
  for (GameObject* p : layout.posts) r["end_posts"].push_back({{"name", p->name}, {"position", Position(p->transform().position())}});

  if (o.simulate) {
    HingeDriftProbe probe;
    probe.Capture(layout.planks);
    float drift = probe.Measure();
    engine.onFrameEnd = [&] { drift = std::max(drift, probe.Measure()); };
    engine.RunGameSeconds(*o.simulate);
    engine.onFrameEnd = nullptr;
    nlohmann::ordered_json finals = nlohmann::ordered_json::object();
    for (GameObject* p : layout.planks) finals[p->name] = Position(p->transform().position());
    r["final_positions"] = finals;
    r["max_hinge_drift"] = std::round(static_cast<double>(drift) * 1e6) / 1e6;
  }

  if (o.json) std::cout << r.dump() << '\n';
  else PrintText(r);
  return 0;
}
