/*
 * Builds a reference of the registered component types and state-machine actions in three forms.
 * ComponentReferenceJson reads the two registries and is the common source: the text and Markdown
 * writers call it and format its result, so a key renamed there must be renamed in both. A missing
 * default travels as JSON null, which each writer shows in its own way. The Markdown writer also
 * goes back to the type registry, to leave out what a component shares with its bases.
 */
#include "app/cli/ComponentReference.h"

#include <set>
#include <sstream>

#include "engine/Reflection.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"

namespace cli {

namespace {

using OJson = nlohmann::ordered_json;

// None maps to an empty name, so an operation without an argument prints as "Name()". The return
// after the switch covers values outside the enumerators.
const char* ArgumentName(MethodInfo::Arg a) {
  switch (a) {
    case MethodInfo::Arg::None: return "";
    case MethodInfo::Arg::Bool: return "bool";
    case MethodInfo::Arg::Int: return "int";
    case MethodInfo::Arg::Float: return "float";
    case MethodInfo::Arg::String: return "string";
    case MethodInfo::Arg::Object: return "GameObject";
  }
  return "";
}

// The default is not stored anywhere to look up: a fresh action is created and asked to write the
// parameter. Null results when the action cannot be created or the parameter has no writer.
OJson ActionParameterDefault(const ActionTypeInfo& action, const ActionParamInfo& param) {
  if (!action.create || !param.write) return nullptr;
  const auto fresh = action.create();
  if (!fresh) return nullptr;
  SaveContext save;
  // Object references are written as an empty string here, whichever object is passed.
  save.refOf = [](const GameObject*) { return std::string(); };
  // Going through text converts the written value to the ordered JSON type used in this document.
  return OJson::parse(param.write(*fresh, save).dump());
}

// Markdown table cells: one line, no column breaks.
std::string Cell(std::string text) {
  // "a|b", a line break and "c" become "a\|b c", since a raw pipe or line break would split the
  // table row.
  std::string out;
  for (char c : text) {
    if (c == '|') out += "\\|";
    else if (c == '\n') out += ' ';
    else out += c;
  }
  return out;
}

// Empty text stays empty, because a pair of backticks with nothing between them would show up
// literally.
std::string Code(const std::string& text) { return text.empty() ? "" : "`" + text + "`"; }

}  // namespace

// ordered_json keeps keys in insertion order, so the assignments below fix the order in the
// output. The arrays are created up front so that a type without fields or operations still has
// empty ones for the writers to loop over.
OJson ComponentReferenceJson() {
  OJson out;
  out["components"] = OJson::array();
  for (const TypeInfo* t : TypeRegistry::Get().All()) {
    OJson j;
    j["name"] = t->name;
    j["category"] = t->category;
    j["help"] = t->help;
    j["extends"] = t->baseNames;
    j["fields"] = OJson::array();
    for (const FieldInfo& f : t->fields) {
      OJson fj;
      fj["name"] = f.name;
      fj["type"] = f.typeName;
      fj["default"] = OJson::parse(f.defaultValue.dump());
      fj["help"] = f.help;
      fj["heading"] = f.header;
      j["fields"].push_back(std::move(fj));
    }
    j["operations"] = OJson::array();
    // A braced list of pairs that start with a string becomes a JSON object, so this pushes one
    // {name, argument} entry.
    for (const MethodInfo& m : t->methods) j["operations"].push_back({{"name", m.name}, {"argument", ArgumentName(m.arg)}});
    out["components"].push_back(std::move(j));
  }
  out["actions"] = OJson::array();
  for (const ActionTypeInfo* a : ActionRegistry::Get().All()) {
    OJson j;
    j["name"] = a->name;
    j["category"] = a->category;
    j["help"] = a->help;
    j["parameters"] = OJson::array();
    for (const ActionParamInfo& p : a->params)
      j["parameters"].push_back(
          {{"name", p.name}, {"type", p.typeName}, {"default", ActionParameterDefault(*a, p)}, {"help", p.help}});
    out["actions"].push_back(std::move(j));
  }
  return out;
}

std::string ComponentReferenceText() {
  const OJson ref = ComponentReferenceJson();
  std::ostringstream os;
  os << "components (" << ref["components"].size() << "):\n";
  for (const auto& c : ref["components"]) {
    os << "  " << c["name"].get<std::string>();
    // Only the first base is shown in this form; the Markdown lists them all.
    if (!c["extends"].empty()) os << " : " << c["extends"][0].get<std::string>();
    if (!c["help"].get<std::string>().empty()) os << " - " << c["help"].get<std::string>();
    os << '\n';
    for (const auto& f : c["fields"]) {
      os << "      " << f["name"].get<std::string>() << ": " << f["type"].get<std::string>();
      // A null default prints nothing here, while a default that is an empty string still prints
      // as "".
      if (!f["default"].is_null()) os << " = " << f["default"].dump();
      if (!f["help"].get<std::string>().empty()) os << "  (" << f["help"].get<std::string>() << ")";
      os << '\n';
    }
    for (const auto& m : c["operations"])
      os << "      " << m["name"].get<std::string>() << "(" << m["argument"].get<std::string>() << ")\n";
  }
  os << "state-machine actions (" << ref["actions"].size() << "):\n";
  for (const auto& a : ref["actions"]) {
    os << "  " << a["name"].get<std::string>();
    if (!a["category"].get<std::string>().empty()) os << " [" << a["category"].get<std::string>() << "]";
    if (!a["help"].get<std::string>().empty()) os << " - " << a["help"].get<std::string>();
    os << '\n';
    for (const auto& p : a["parameters"]) {
      os << "      " << p["name"].get<std::string>() << ": " << p["type"].get<std::string>();
      if (!p["default"].is_null()) os << " = " << p["default"].dump();
      if (!p["help"].get<std::string>().empty()) os << "  (" << p["help"].get<std::string>() << ")";
      os << '\n';
    }
  }
  return os.str();
}

std::string ComponentReferenceMarkdown() {
  const OJson ref = ComponentReferenceJson();
  std::ostringstream os;
  os << "# Components and state-machine actions\n\n"
        "Everything a level or template can name: each component type with the fields the\n"
        "loader reads (`\"type\": \"Name\"` in an object's `components`), the operations that\n"
        "`CallMethod` and tween callbacks can call by name, and each action a state can run.\n"
        "A field left out of the data keeps the default shown here.\n\n"
        "This file is generated from the reflection registry by\n"
        "`build/bin/ragbrawl components --markdown > docs/components.md` (or `make docs`);\n"
        "a test fails when it is out of date, so edit the types' `Reflect` / `Describe`\n"
        "instead of this file.\n\n"
        "## Components\n\n";
  for (const auto& c : ref["components"]) {
    const std::string name = c["name"];
    os << "### " << name << "\n\n";
    if (!c["help"].get<std::string>().empty()) os << c["help"].get<std::string>() << "\n\n";
    if (!c["category"].get<std::string>().empty()) os << "Category: " << c["category"].get<std::string>() << ".\n\n";
    // Holds the names the bases already document. The "field:" and "op:" prefixes keep a field
    // from hiding an operation of the same name.
    std::set<std::string> inherited;
    if (!c["extends"].empty()) {
      os << "Extends";
      for (std::size_t i = 0; i < c["extends"].size(); ++i) {
        const std::string base = c["extends"][i];
        os << (i ? ", " : " ") << "[" << base << "](#" << base << ")";
        // A base that the registry does not know is still linked, but hides nothing.
        if (const TypeInfo* b = TypeRegistry::Get().Find(base)) {
          for (const auto& f : b->fields) inherited.insert("field:" + f.name);
          for (const auto& m : b->methods) inherited.insert("op:" + m.name);
        }
      }
      os << ": its fields and operations apply too.\n\n";
    }
    bool anyField = false;
    for (const auto& f : c["fields"]) {
      if (inherited.count("field:" + f["name"].get<std::string>())) continue;
      // The header waits for the first field that is not inherited, so a component that adds none
      // gets no empty table.
      if (!anyField) os << "| Field | Type | Default | Heading | Help |\n|---|---|---|---|---|\n";
      anyField = true;
      // Properties are values the component computes: readable by name, not set by data.
      const bool property = f["type"] == "property";
      // Cell runs before Code because a pipe splits a table row even inside backticks. The default
      // cell is blank for a property and "none" for a null default.
      os << "| " << Code(f["name"]) << " | " << (property ? std::string("read-only value") : Cell(f["type"])) << " | "
         << (property ? std::string() : f["default"].is_null() ? std::string("none") : Code(Cell(f["default"].dump())))
         << " | " << Cell(f["heading"])
         << " | " << Cell(f["help"]) << " |\n";
    }
    if (anyField) os << '\n';
    std::string ops;
    for (const auto& m : c["operations"]) {
      if (inherited.count("op:" + m["name"].get<std::string>())) continue;
      ops += (ops.empty() ? "" : ", ") + Code(m["name"].get<std::string>() + "(" + m["argument"].get<std::string>() + ")");
    }
    if (!ops.empty()) os << "Operations: " << ops << ".\n\n";
    // A component with a base is left out of this note, as the Extends line already says that more
    // applies.
    if (!anyField && ops.empty() && c["extends"].empty()) os << "No fields or operations.\n\n";
  }
  os << "## State-machine actions\n\n"
        "An action is written `{\"action\": \"Name\", \"<parameter>\": value}` in a state's\n"
        "`actions`. A parameter is a constant, `{\"var\": \"name\"}` to bind a machine\n"
        "variable, or `null` for none where the type allows it.\n\n";
  for (const auto& a : ref["actions"]) {
    os << "### " << a["name"].get<std::string>() << "\n\n";
    if (!a["help"].get<std::string>().empty()) os << a["help"].get<std::string>() << "\n\n";
    if (!a["category"].get<std::string>().empty()) os << "Category: " << a["category"].get<std::string>() << ".\n\n";
    // Skips the table, whose header would otherwise stand without rows.
    if (a["parameters"].empty()) {
      os << "No parameters.\n\n";
      continue;
    }
    os << "| Parameter | Type | Default | Help |\n|---|---|---|---|\n";
    for (const auto& p : a["parameters"])
      os << "| " << Code(p["name"]) << " | " << Cell(p["type"]) << " | "
         << (p["default"].is_null() ? std::string("none") : Code(Cell(p["default"].dump()))) << " | " << Cell(p["help"])
         << " |\n";
    os << '\n';
  }
  return os.str();
}

}  // namespace cli
