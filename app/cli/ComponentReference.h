#pragma once
// The reference of everything scene data can name: every registered component
// type with its fields and operations, and every state-machine action with its
// parameters, read from the reflection registries (so it cannot drift from what
// the loader accepts). `ragbrawl components` prints it; docs/components.md is
// its Markdown form.
#include <string>

#include <nlohmann/json.hpp>

namespace cli {

// {"components": [{"name", "category", "help", "extends", "fields": [{"name",
// "type", "default", "help", "heading"}], "operations": [{"name", "argument"}]}],
//  "actions": [{"name", "category", "help", "parameters": [{"name", "type",
// "default", "help"}]}]}, both lists sorted by name. A type's fields include the
// ones it takes over from the types it extends.
nlohmann::ordered_json ComponentReferenceJson();

// A short listing for a terminal.
std::string ComponentReferenceText();

// The Markdown document (docs/components.md).
std::string ComponentReferenceMarkdown();

}  // namespace cli
