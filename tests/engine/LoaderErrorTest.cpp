// Broken scene files: every one names the file, the JSON path and the reason,
// and nothing of the file is created or run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Engine.h"
#include "engine/Module.h"
#include "engine/SceneLoader.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"

namespace {

// Each case writes a small level with a valid object first and a broken one second, loads it, and
// compares the thrown SceneLoadError with the expected file, path and reason. The table kCases
// supplies the broken object and the expectations, and one parameterized test runs them all. This
// counter is shared by the cases and raised by Probe's Awake, which shows whether any component of
// a rejected level was started.
int gAwakes = 0;

class Probe : public Component {
  RB_COMPONENT(Probe)
 public:
  float speed = 1;
  // Gives the dangling reference case a field that has to resolve to an object.
  GameObject* target = nullptr;
  void Awake() override { ++gAwakes; }
  static void Reflect(TypeBuilder<Probe>& t) { t.Field("speed", &Probe::speed).Field("target", &Probe::target); }
};

// The constructor of this static object runs before main, so the types are known by the time the
// first case loads.
struct Registered {
  Registered() {
    RegisterEngineTypes();
    TypeRegistry::Add<Probe>();
  }
} registered;

struct BrokenCase {
  const char* name;
  const char* text;  // the second object of the level ({"name": "Ok", ...} comes first)
  // Compared in full. The broken object is the second in the array, so paths into it begin with
  // /objects/1.
  const char* path;  // expected JSON path ("" for the whole file)
  // Only searched for within the reason, so an entry may stop partway, as "(seconds, random" does.
  const char* reason;  // expected part of the reason
};

// A machine around one state (or a whole component) for the state-machine cases.
#define MACHINE(body) R"({"name": "M", "components": [{"type": "StateMachineComponent", )" body "}]}"

const BrokenCase kCases[] = {
    {"UnknownComponent", R"({"name": "B", "components": [{"type": "Nope"}]})", "/objects/1/components/0/type",
     "unknown component 'Nope'"},
    {"UnknownField", R"({"name": "B", "components": [{"type": "Probe", "sped": 2}]})", "/objects/1/components/0/sped",
     "unknown field 'sped' of Probe"},
    {"WrongType", R"({"name": "B", "components": [{"type": "Probe", "speed": "fast"}]})", "/objects/1/components/0/speed",
     "wrong type: expected number, got string"},
    {"DanglingReference", R"({"name": "B", "components": [{"type": "Probe", "target": "/Nowhere"}]})",
     "/objects/1/components/0/target", "dangling reference '/Nowhere'"},
    {"BadSyntaxNamesTheLine", "{\"name\": \"B\",\n  \"tag\": \"X\"\n  \"active\": true}", "", "JSON syntax error at line 5"},
    {"UnknownTemplate", R"({"template": "NoSuchTemplate"})", "/objects/1/template", "template 'NoSuchTemplate'"},
    {"UnknownAction", MACHINE(R"("states": [{"name": "S", "actions": [{"action": "Fly"}]}])"),
     "/objects/1/components/0/states/0/actions/0/action", "unknown action 'Fly'"},
    {"UnknownActionParameter", MACHINE(R"("states": [{"name": "S", "actions": [{"action": "Wait", "secs": 1}]}])"),
     "/objects/1/components/0/states/0/actions/0/secs", "unknown parameter 'secs' of action Wait (seconds, random"},
    {"ActionParameterWrongType", MACHINE(R"("states": [{"name": "S", "actions": [{"action": "Wait", "seconds": "two"}]}])"),
     "/objects/1/components/0/states/0/actions/0/seconds", "wrong type: expected number, got string"},
    {"ActionBoundToUnknownVariable", MACHINE(R"("states": [{"name": "S", "actions": [{"action": "Wait", "seconds": {"var": "t"}}]}])"),
     "/objects/1/components/0/states/0/actions/0/seconds", "unknown variable 't'"},
    {"ActionBoundToVariableOfWrongType",
     MACHINE(R"("variables": {"t": {"type": "string"}}, "states": [{"name": "S", "actions": [{"action": "Wait", "seconds": {"var": "t"}}]}])"),
     "/objects/1/components/0/states/0/actions/0/seconds", "wrong type: parameter 'seconds' is float, variable 't' is string"},
    {"SubtractFromUnknownVariable",
     MACHINE(R"("states": [{"name": "S", "actions": [{"action": "SubtractFromVariable", "variable": "hp"}]}])"),
     "/objects/1/components/0/states/0/actions/0/variable", "unknown variable 'hp'"},
    {"TransitionToUnknownState", MACHINE(R"("states": [{"name": "S", "transitions": {"GO": "T"}}])"),
     "/objects/1/components/0/states/0/transitions/GO", "transition to unknown state 'T'"},
    {"UnknownStartState", MACHINE(R"("states": [{"name": "S"}], "startState": "Idle")"), "/objects/1/components/0/startState",
     "unknown state 'Idle'"},
    {"UnknownVariableType", MACHINE(R"("variables": {"x": {"type": "double"}})"), "/objects/1/components/0/variables/x/type",
     "unknown variable type 'double'"},
    {"VariableValueWrongType", MACHINE(R"("variables": {"x": {"type": "int", "value": 1.5}})"),
     "/objects/1/components/0/variables/x/value", "wrong type: expected integer, got number"},
};

class LoaderErrorTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(LoaderErrorTest, NamesFilePathAndReasonAndRunsNothing) {
  const BrokenCase& c = GetParam();
  const std::filesystem::path dir = std::filesystem::path(RAGBRAWL_BINARY_DIR) / "test-data" / "broken-levels";
  std::filesystem::create_directories(dir);
  // One file per case name, so cases do not overwrite each other's input.
  const std::string file = (dir / (std::string(c.name) + ".json")).string();
  {
    // The inner block closes the stream, which flushes the text to disk before LoadLevel reads it.
    std::ofstream out(file, std::ios::trunc);
    out << "{\"objects\": [\n  {\"name\": \"Ok\", \"components\": [{\"type\": \"Probe\"}]},\n  " << c.text << "\n]}\n";
  }
  Engine engine;
  // Cases can share one process, so a count left by an earlier one must not leak into this one.
  gAwakes = 0;
  try {
    engine.LoadLevel(file);
    // Reached only if the load succeeds. FAIL also returns from the test, so the checks after the
    // catch do not run on a level that loaded.
    FAIL() << "no error for " << c.name;
  } catch (const SceneLoadError& e) {
    EXPECT_EQ(e.file(), file);
    EXPECT_EQ(e.jsonPath(), c.path);
    EXPECT_NE(e.reason().find(c.reason), std::string::npos) << "reason: " << e.reason();
    // The message a user sees carries all three.
    const std::string what = e.what();
    EXPECT_NE(what.find(file), std::string::npos) << what;
    EXPECT_NE(what.find(c.reason), std::string::npos) << what;
  }
  // The first object's Probe is valid, so a loader that started objects as it read them would
  // already have counted one here.
  EXPECT_EQ(gAwakes, 0);
  EXPECT_TRUE(engine.scene().objects().empty());
  // Running frames catches an Awake that was queued during the load and would only fire later.
  engine.RunFrames(2);
  EXPECT_EQ(gAwakes, 0);
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(BrokenFiles, LoaderErrorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

}  // namespace
