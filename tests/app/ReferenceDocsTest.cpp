// The generated reference: complete for what the shipped scene data uses, and
// the copy under docs/ the same as what the program prints today.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "CliRunner.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Checks the program's generated component reference from two sides: the Markdown form against the
// copy kept in the source tree, and the JSON form against the names found in the shipped levels
// and templates. The scene files are walked recursively into sets of names, and each name found
// must be listed by the program. The check runs one way, so a listed component that no scene uses
// is fine.
class ReferenceDocs : public ::testing::Test {
 protected:
  ReferenceDocs() : dir("reference-docs") {}
  cli_test::CliResult Run(const std::string& args) { return cli_test::RunProgram(args, dir.path() / "stderr.txt"); }
  cli_test::ScratchDir dir;
};

// A file that cannot be opened gives an empty string, which then shows up as a mismatch or a JSON
// parse error in the caller.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every "type" of a component and every "action" of a state in a scene document.
void CollectNames(const Json& j, std::set<std::string>& types, std::set<std::string>& actions) {
  // A "type" counts only inside a "components" array, since other objects may use that key for
  // something else; an "action" counts on any object.
  if (j.is_object()) {
    if (j.contains("components") && j["components"].is_array())
      for (const auto& c : j["components"])
        if (c.is_object() && c.contains("type") && c["type"].is_string()) types.insert(c["type"]);
    if (j.contains("action") && j["action"].is_string()) actions.insert(j["action"]);
    // Descending into each value finds objects nested at any depth. The sets absorb names met more
    // than once.
    for (const auto& [k, v] : j.items()) CollectNames(v, types, actions);
  } else if (j.is_array()) {
    for (const auto& v : j) CollectNames(v, types, actions);
  }
}

TEST_F(ReferenceDocs, DocumentIsUpToDate) {
  const auto r = Run("components --markdown");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string stored = ReadFile(fs::path(RAGBRAWL_SOURCE_DIR) / "docs/components.md");
  // Comparing inside EXPECT_TRUE keeps a failure down to the message instead of printing both
  // documents.
  EXPECT_TRUE(stored == r.out) << "docs/components.md is out of date: run 'make docs' (or "
                                  "build/bin/ragbrawl components --markdown > docs/components.md) and commit it";
}

TEST_F(ReferenceDocs, NamesEveryTypeAndActionTheShippedSceneDataUses) {
  const auto r = Run("components --json");
  ASSERT_EQ(r.code, 0) << r.err;
  const Json ref = Json::parse(r.out);
  std::set<std::string> known, knownActions;
  for (const auto& c : ref["components"]) {
    known.insert(c["name"]);
    for (const auto& f : c["fields"])
      for (const char* key : {"name", "type", "default", "help", "heading"}) EXPECT_TRUE(f.contains(key)) << c["name"];
  }
  for (const auto& a : ref["actions"]) knownActions.insert(a["name"]);

  std::set<std::string> used, usedActions;
  for (const char* folder : {"levels", "templates"})
    for (const auto& e : fs::directory_iterator(fs::path(RAGBRAWL_ASSET_DIR) / folder))
      if (e.path().extension() == ".json") CollectNames(Json::parse(ReadFile(e.path())), used, usedActions);
  // Without this, folders holding no components would let the loops below pass without checking
  // anything.
  ASSERT_FALSE(used.empty());
  for (const auto& t : used) EXPECT_TRUE(known.count(t)) << "component " << t << " is used by the assets but not listed";
  for (const auto& a : usedActions) EXPECT_TRUE(knownActions.count(a)) << "action " << a << " is used but not listed";

  // A sample of what a level author looks up.
  const auto fighter = std::find_if(ref["components"].begin(), ref["components"].end(),
                                    [](const Json& c) { return c["name"] == "RagdollCharacter"; });
  // The iterator is dereferenced next, so a missing entry has to end the test here.
  ASSERT_NE(fighter, ref["components"].end());
  // The search includes the JSON quotes, so a longer name that merely contains deneme1 does not
  // match.
  EXPECT_NE((*fighter)["operations"].dump().find("\"deneme1\""), std::string::npos);
  const auto wait = std::find_if(ref["actions"].begin(), ref["actions"].end(), [](const Json& a) { return a["name"] == "Wait"; });
  ASSERT_NE(wait, ref["actions"].end());
  EXPECT_FALSE((*wait)["parameters"].empty());
}

}  // namespace
