// Broken files given to the program, as a user (or a fuzzer) would give them:
// each gives one error line naming the file, the JSON path or line where there
// is one, and the reason; the program exits with 2 and runs nothing of it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace {

using cli_test::CliResult;
using cli_test::RunProgram;
using cli_test::ScratchDir;
using Json = nlohmann::json;
namespace fs = std::filesystem;

const std::string kAssets = RAGBRAWL_ASSET_DIR;

// A path that cannot be opened leaves the stream with nothing to read, and parse then throws on
// the empty input. The case fails in its setup instead of going on with an empty level.
Json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

// The arena with its player's fighter component changed by `edit`.
Json ArenaWithPlayer(const std::function<void(Json& fighter)>& edit) {
  // Only top-level objects are searched, and the fighter has to be the first component of the one
  // named Player. Cases that use this expect paths under /objects/1/components/0, so moving the
  // player within arena.json, or putting a component before the fighter, means changing those
  // paths too.
  Json level = ReadJson(kAssets + "/levels/arena.json");
  for (Json& o : level["objects"])
    if (o.value("name", "") == "Player") edit(o["components"][0]);
  return level;
}

// The inner pair starts with a string, so nlohmann reads the braces as an object with one key, not
// as an array.
std::string Level(const Json& objects) { return Json{{"objects", objects}}.dump(); }

// Depth 2 gives {"objects": [{"name": "N", "children": [{"name": "N", "children": []}]}]}. Each
// level adds one object and one array, so JSON brackets nest about twice as deep as the objects
// do. Plain text joining needs no recursion here, even at 24000 levels.
std::string NestedChildren(int depth) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s + "]}";
}

// A scratch asset folder: the shipped service settings plus the test's templates.
struct Assets {
  // copy_file throws when the target already exists, so a scratch folder can hold only one Assets.
  explicit Assets(const ScratchDir& dir) : root(dir.path() / "assets") {
    fs::create_directories(root / "templates");
    fs::copy_file(kAssets + "/services.json", root / "services.json");
  }
  // Replaces a file of the same name, such as the copied services.json. Only the root and
  // templates folders exist, and a stream that fails to open drops the text without a word. The
  // temporary stream closes at the end of the statement, so the text is on disk before the program
  // starts.
  void Write(const std::string& relative, const std::string& text) const { std::ofstream(root / relative) << text; }
  fs::path root;
};

// The name also becomes part of the scratch folder's name and of the gtest name, so it must be
// unique and made of letters and digits. The setup function runs inside the test body, which means
// listing the cases writes no files.
struct Case {
  const char* name;
  // Writes the files into the scratch folder and returns the command's arguments.
  std::function<std::string(const ScratchDir&, std::string& assetsEnv)> setup;
  std::vector<std::string> expected;  // parts of the error line
};

std::string InDir(const ScratchDir& d, const std::string& name, const std::string& text) { return d.Write(name, text); }

// Well formed, so in the cases that use it the stick trace is the only broken file.
const std::string kGestures = R"([{"gestureName": "QCF", "gesturePath": ["NodeOuterDown", "NodeOuterDownRight", "NodeOuterRight"]}])";

// A setup that leaves the second argument empty runs without RAGBRAWL_ASSETS; one that fills it
// points the program at its own asset folder. The first word of the returned string has to be the
// command, because the test cuts it out to check the error's prefix.
std::vector<Case> Cases() {
  return {
      {"LevelNumberBeyondDouble",
       [](const ScratchDir& d, std::string&) {
         return "fight --level " + InDir(d, "level.json", "{\"objects\": [\n{\"name\": \"A\",\n \"transform\": {\"position\": [0, 1e400, 0]}}]}");
       },
       {"level.json", "line 3", "1e400", "out of range"}},
      {"TemplateNumberBeyondDouble",
       [](const ScratchDir& d, std::string& env) {
         Assets a(d);
         // The level is sound and only refers to this template, so the error has to name Bad.json,
         // not level.json.
         a.Write("templates/Bad.json", R"({"name": "Bad", "transform": {"scale": [1, -1e400, 1]}})");
         env = a.root.string();
         return "fight --level " + InDir(d, "level.json", R"({"objects": [{"template": "Bad"}]})");
       },
       {"Bad.json", "out of range"}},
      {"SettingsNumberBeyondDouble",
       [](const ScratchDir& d, std::string&) {
         return "fight --settings " + InDir(d, "settings.json", R"({"tag": "t", "data": {"keys": ["a"], "values": [1e400]}})");
       },
       {"settings.json", "not a settings document", "out of range"}},
      {"AdsFileNumberBeyondDouble",
       [](const ScratchDir& d, std::string&) { return "fight --ads " + InDir(d, "ads.json", R"({"banner_height": 1e400})"); },
       {"ads.json", "out of range"}},
      {"ServiceAssetNumberBeyondDouble",
       [](const ScratchDir& d, std::string& env) {
         Assets a(d);
         // Overwrites the good copy that Assets has just made. The command then needs no file
         // argument, since the fault lies in the asset folder itself.
         a.Write("services.json", R"({"attribution_tokens": {"10": 1e400}})");
         env = a.root.string();
         return std::string("fight");
       },
       {"services.json", "out of range"}},
      {"GestureFileNumberBeyondDouble",
       [](const ScratchDir& d, std::string&) {
         return "gestures detect --gestures " + InDir(d, "g.json", "[\n{\"gestureName\": \"A\", \"gesturePath\": [[1e400, 0]]}]") +
                " --trace " + InDir(d, "t.csv", "t,x,y\n0,0,0\n");
       },
       {"g.json", "line 2", "out of range"}},
      {"PlayerPartsMissing",
       [](const ScratchDir& d, std::string&) {
         return "fight --level " +
                InDir(d, "level.json", R"({"objects": [{"name": "F", "tag": "Player", "components": [{"type": "RagdollCharacter"}]}]})");
       },
       {"level.json", "/objects/0/components/0/PlayerParts", "needs 15 entries", "has 0"}},
      {"PlayerPartsShort",
       [](const ScratchDir& d, std::string&) {
         // Index 14 is the last of the 15 entries, so 14 remain and the message has to give that
         // count.
         return "fight --level " + InDir(d, "level.json", ArenaWithPlayer([](Json& f) { f["PlayerParts"].erase(14); }).dump());
       },
       {"level.json", "/objects/1/components/0/PlayerParts", "has 14"}},
      {"PlayerPartNull",
       [](const ScratchDir& d, std::string&) {
         // Null keeps the list at its full length, so the count is right and the complaint must be
         // about entry 1 alone.
         return "fight --level " + InDir(d, "level.json", ArenaWithPlayer([](Json& f) { f["PlayerParts"][1] = nullptr; }).dump());
       },
       {"level.json", "/objects/1/components/0/PlayerParts/1", "Pelvis", "missing"}},
      {"PlayerPartWithoutRigidbody",
       [](const ScratchDir& d, std::string&) {
         // The entry is filled in but leads to an object without a Rigidbody, which is a different
         // fault from a missing entry.
         return "fight --level " +
                InDir(d, "level.json", ArenaWithPlayer([](Json& f) { f["PlayerParts"][4] = "./CameraRig"; }).dump());
       },
       {"level.json", "/objects/1/components/0/PlayerParts/4", "Rigidbody"}},
      {"ChildrenNested24000Deep",
       [](const ScratchDir& d, std::string&) { return "fight --level " + InDir(d, "level.json", NestedChildren(24000)); },
       {"level.json", "line 1", "nested deeper than"}},
      {"ChildrenNestedPastTheObjectLimit",
       [](const ScratchDir& d, std::string&) { return "fight --level " + InDir(d, "level.json", NestedChildren(120)); },
       {"level.json", "/objects/0/children/0/children/0", "objects nested deeper than 100"}},
      {"TemplateContainsItself",
       [](const ScratchDir& d, std::string& env) {
         Assets a(d);
         a.Write("templates/Loop.json", R"({"name": "L", "children": [{"template": "Loop"}]})");
         env = a.root.string();
         return "fight --level " + InDir(d, "level.json", R"({"objects": [{"template": "Loop"}]})");
       },
       {"Loop.json", "/children/0/template", "contains itself", "Loop -> Loop"}},
      {"TemplatesContainEachOther",
       [](const ScratchDir& d, std::string& env) {
         Assets a(d);
         a.Write("templates/A.json", R"({"name": "A", "children": [{"template": "B"}]})");
         // The plain child x comes first, so the reference back to A sits at index 1. That shows
         // the reported path follows the real position in the list. B.json is named because the
         // reference in it closes the loop.
         a.Write("templates/B.json", R"({"name": "B", "children": [{"name": "x"}, {"template": "A"}]})");
         env = a.root.string();
         return "fight --level " + InDir(d, "level.json", R"({"objects": [{"template": "A"}]})");
       },
       {"B.json", "/children/1/template", "A -> B -> A"}},
      {"PoolOfAHundredMillion",
       [](const ScratchDir& d, std::string&) {
         const Json machine = Json::parse(R"({"type": "StateMachineComponent", "states": [{"name": "Start", "actions": [
             {"action": "PoolerPool", "TemplateToPool": "template:HitSpark", "NameOfThePool": "p",
              "InitiallyPooledObjects": 100000000}]}]})");
         // Json::array keeps the single machine inside a list; bare braces around one value may be
         // taken as a copy of that value.
         Json pools = {{"name", "Pools"}, {"components", Json::array({machine})}};
         return "fight --level " + InDir(d, "level.json", Level(Json::array({pools})));
       },
       {"level.json", "InitiallyPooledObjects", "above the limit of 10000"}},
      {"BridgeOfAHundredMillionPlanks",
       [](const ScratchDir& d, std::string&) {
         Json bridge = {{"name", "Bridge"},
                        {"components", Json::array({Json{{"type", "plankton"}, {"plankNumber", 100000000}}})}};
         return "fight --level " + InDir(d, "level.json", Level(Json::array({bridge})));
       },
       {"level.json", "/objects/0/components/0/plankNumber", "above the limit of 1000"}},
      {"IntegerBelowIntRange",
       [](const ScratchDir& d, std::string&) {
         // One below the smallest 32-bit integer, -2147483648.
         return "fight --level " +
                InDir(d, "level.json", R"({"objects": [{"name": "B", "components": [{"type": "plankton", "plankNumber": -2147483649}]}]})");
       },
       {"level.json", "plankNumber", "-2147483649", "outside the range"}},
      {"IntegerWrittenAsThreeE9",
       [](const ScratchDir& d, std::string&) {
         // The exponent makes the parser store a floating-point number, so this takes the range
         // check for reals. The next case writes the same value as a plain integer.
         return "fight --level " +
                InDir(d, "level.json", R"({"objects": [{"name": "L", "components": [{"type": "LevelManager", "Level": 3e9}]}]})");
       },
       {"level.json", "/objects/0/components/0/Level", "outside the range"}},
      {"IntegerThreeBillion",
       [](const ScratchDir& d, std::string&) {
         return "fight --level " +
                InDir(d, "level.json", R"({"objects": [{"name": "L", "components": [{"type": "LevelManager", "Level": 3000000000}]}]})");
       },
       {"level.json", "Level", "3000000000", "outside the range"}},
      {"IntegerOneE300",
       [](const ScratchDir& d, std::string&) {
         // Unlike 1e400 this is a finite double, so the file parses and the fault shows up only
         // when the value is read as an int.
         return "fight --level " +
                InDir(d, "level.json", R"({"objects": [{"name": "L", "components": [{"type": "LevelManager", "Level": 1e300}]}]})");
       },
       {"level.json", "Level", "outside the range"}},
      {"StateMachineIntBeyondInt",
       [](const ScratchDir& d, std::string&) {
         return "fight --level " +
                InDir(d, "level.json", R"({"objects": [{"name": "M", "components": [{"type": "StateMachineComponent",
                    "variables": {"n": {"type": "int", "value": 3000000000}}, "states": [{"name": "S"}]}]}]})");
       },
       {"level.json", "/variables/n/value", "outside the range"}},
      {"JsonReportOfANonUtf8Path",
       [](const ScratchDir& d, std::string&) {
         // The byte 0xFF never occurs in UTF-8. The content is the shipped arena, so the file's
         // name is the only fault.
         const std::string path = InDir(d, "level-\xff.json", ReadJson(kAssets + "/levels/arena.json").dump());
         return "fight --json --level '" + path + "'";
       },
       {"--level", "not valid UTF-8"}},
      {"StickTraceGapOf1e30ForDetect",
       [](const ScratchDir& d, std::string&) {
         return "gestures detect --gestures " + InDir(d, "g.json", kGestures) + " --trace " +
                InDir(d, "trace.csv", "t,x,y\n0,0,0\n1e30,1,0\n");
       },
       {"trace.csv", "line 3", "more than 60 s"}},
      {"StickTraceGapOf1e30ForPractice",
       [](const ScratchDir& d, std::string&) {
         return "gestures practice --gestures " + InDir(d, "g.json", kGestures) + " --trace " +
                InDir(d, "trace.csv", "t,x,y\n0,0,0\n0.1,0,-1\n1e30,1,0\n");
       },
       {"trace.csv", "line 4", "more than 60 s"}},
      {"InputScriptStickOutsideTheDisc",
       [](const ScratchDir& d, std::string&) {
         return "fight --input " + InDir(d, "input.csv", "t,stick_x,stick_y,keys\n0,0,0,\n1,2,0,\n");
       },
       {"input.csv:3", "stick_x must be from -1 to 1", "'2'"}},
      {"InputScriptStickNotFinite",
       [](const ScratchDir& d, std::string&) {
         return "fight --input " + InDir(d, "input.csv", "t,stick_x,stick_y,keys\n0,0,inf,\n");
       },
       {"input.csv:2", "stick_y"}},
      {"InputScriptStickNotANumber",
       [](const ScratchDir& d, std::string&) {
         // Every ordered comparison with NaN is false, so a test for values below -1 or above 1
         // would not catch it.
         return "fight --input " + InDir(d, "input.csv", "t,stick_x,stick_y,keys\n0,nan,0,\n");
       },
       {"input.csv:2", "stick_x"}},
      {"SettingsFileMissing",
       [](const ScratchDir& d, std::string&) { return "fight --settings " + (d.path() / "missing.json").string(); },
       {"missing.json", "cannot be opened"}},
      {"SettingsFileNotADocument",
       [](const ScratchDir& d, std::string&) { return "fight --settings " + InDir(d, "settings.json", "[1, 2]"); },
       {"settings.json", "not a settings document", "not a JSON object"}},
      {"SettingsFileWithAFault",
       [](const ScratchDir& d, std::string&) {
         // Two keys against one value: ad_interval has nothing to pair with.
         return "campaign --levels 1 --settings " +
                InDir(d, "settings.json", R"({"tag": "t", "data": {"keys": ["show_ads", "ad_interval"], "values": ["true"]}})");
       },
       {"settings.json", "not a settings document", "fewer values"}},
  };
}

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, OneErrorLineExitTwoAndNothingRuns) {
  const Case& c = GetParam();
  ScratchDir dir(std::string("bad-input-") + c.name);
  std::string assetsEnv;
  const std::string events = (dir.path() / "events.jsonl").string();
  // Must run before anything else uses the arguments or assetsEnv, since it writes the files and
  // fills in both.
  std::string args = c.setup(dir, assetsEnv);
  // Without a space, find gives npos and substr returns the whole text, as for the bare "fight" of
  // the services.json case.
  const std::string command = args.substr(0, args.find(' '));
  // The gestures cases get no analytics file, so for them the last check finds nothing to read and
  // passes.
  if (command == "fight" || command == "campaign") args += " --analytics " + events;
  // The program inherits this process's environment. The variable is removed after the run so that
  // the next case does not start with this one's folder.
  if (!assetsEnv.empty()) ::setenv("RAGBRAWL_ASSETS", assetsEnv.c_str(), 1);
  const CliResult r = RunProgram(args, dir.path() / "stderr.txt");
  ::unsetenv("RAGBRAWL_ASSETS");

  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_EQ(r.out, "") << "a report was printed, so something ran";
  std::istringstream lines(r.err);
  std::string first, more;
  std::getline(lines, first);
  // An empty second line is tolerated; one with text fails.
  EXPECT_FALSE(std::getline(lines, more) && !more.empty()) << "more than one error line:\n" << r.err;
  // rfind limited to position 0 is a prefix test.
  EXPECT_EQ(first.rfind("ragbrawl " + command, 0), 0u) << first;
  // Each part may stand anywhere in the line; their order is not checked.
  for (const std::string& part : c.expected) EXPECT_NE(first.find(part), std::string::npos) << "'" << part << "' in: " << first;
  // No level started: not one analytics event went out.
  std::ifstream sent(events);
  std::string event;
  // If the program never created the file, the stream is already failed and getline returns false,
  // which counts as no events.
  EXPECT_FALSE(std::getline(sent, event) && !event.empty()) << event;
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(Cases()), [](const auto& info) { return info.param.name; });

// A byte-order mark, as editors on some systems write it, is not a fault.
TEST(InputScript, ByteOrderMarkIsAccepted) {
  ScratchDir dir("bad-input-bom");
  // A hex escape runs on through every hex digit that follows. The header's t is not one, so \xBF
  // ends where it should; a column name starting with a to f would need the literal split.
  const std::string script = dir.Write("input.csv", "\xEF\xBB\xBFt,stick_x,stick_y,keys\n0,1,0,\n");
  const CliResult r = RunProgram("fight --seconds 1 --json --input " + script, dir.path() / "stderr.txt");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["sim_seconds"], 1.0);
}

}  // namespace
