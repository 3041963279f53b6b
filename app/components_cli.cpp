// `ragbrawl components`: the reference of every component type and
// state-machine action the scene data can name.
#include <iostream>

#include "app/Commands.h"
#include "app/cli/CommandLine.h"
#include "app/cli/ComponentReference.h"

// Picks one of three forms of the same reference; with neither flag it prints the terminal
// listing.
int RunComponentsCommand(int argc, char** argv) {
  bool json = false, markdown = false;
  cli::CommandLine cl("components",
                      "usage: ragbrawl components [--json | --markdown]\n"
                      "  Lists every registered component type with its fields (name, type, default, help,\n"
                      "  heading) and operations, and every state-machine action with its parameters.\n"
                      "  --json      one JSON object {\"components\": [...], \"actions\": [...]}\n"
                      "  --markdown  the reference document (docs/components.md is this output)\n");
  cl.Flag("--json", json).Flag("--markdown", markdown);
  // A value from Parse is the exit code to end with at once.
  if (auto exit = cl.Parse(argc, argv)) return *exit;
  if (json && markdown) return cl.Fail("--json and --markdown cannot be combined");
  // Must run before a reference is built, because the reference is read from the registries.
  RegisterAllTypes();
  // Only the JSON gets a newline here, since dump(2) ends without one; the other two texts are
  // printed exactly as built.
  if (json) std::cout << cli::ComponentReferenceJson().dump(2) << '\n';
  else if (markdown) std::cout << cli::ComponentReferenceMarkdown();
  else std::cout << cli::ComponentReferenceText();
  return 0;
}
