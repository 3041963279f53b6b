// The ragbrawl program: dispatches to its subcommands.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include "app/Commands.h"
#include "app/cli/CommandLine.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/StateMachine.h"
#include "engine/UI.h"
#include "engine/Prelude.h"

namespace {

// Says on stderr that the command is absent and returns 2, the same code main gives for an unknown
// command.
int NotAvailable(const char* command) {
  std::fprintf(stderr, "ragbrawl: %s is not available in this build\n", command);
  return 2;
}

// A function rather than a constant, so the path is worked out when the demo runs, after main has
// called UseInstalledAssets. A global would be initialised before main.
std::string DefaultDemoLevel() { return Resources::Path("levels/demo.json"); }

int RunDemoCommand(int argc, char** argv) {
  std::string level = DefaultDemoLevel();
  double seconds = 4.0;
  cli::CommandLine cl("demo",
                      "usage: ragbrawl demo [LEVEL] [--seconds S]\n"
                      "  Runs any engine level headless for S seconds of game time (default 4, at most 3600;\n"
                      "  LEVEL defaults to assets/levels/demo.json) and prints the state of its machines,\n"
                      "  images and texts.\n");
  // level and seconds already hold their defaults, which stay when an argument is left out.
  cl.Positional("LEVEL", level).Real("--seconds", seconds, cli::Above(0), 3600);
  if (auto exit = cl.Parse(argc, argv)) return *exit;
  return RunEngineDemo(level, seconds);
}

}  // namespace

// Loads a level, runs it for the given game time and prints the state it ended in. Log messages go
// to stdout among the results while it runs, and the caller's sink and minimum level are put back
// afterwards. Returns 0, or the code from cli::Fail when the level cannot be loaded.
int RunEngineDemo(const std::string& levelPath, double seconds) {
  RegisterAllTypes();
  Engine engine;
  int warnings = 0, errors = 0;
  // The sink refers to the two counters, which are locals here, so it must be replaced before this
  // function returns. Info messages are printed but not counted.
  Log::Sink previous = Log::SetSink([&](const LogEntry& e) {
    if (e.level == LogLevel::Warning) ++warnings;
    if (e.level == LogLevel::Error) ++errors;
    std::fprintf(stdout, "  log %s: %s\n", e.level == LogLevel::Info ? "info" : e.level == LogLevel::Warning ? "warning" : "error",
                 e.message.c_str());
  });
  const LogLevel previousLevel = Log::MinimumLevel();
  Log::SetMinimumLevel(LogLevel::Info);
  int rc = 0;
  try {
    // A SceneLoadError skips the run and the printout but still reaches the lines that restore the
    // log settings.
    engine.LoadLevel(levelPath);
    engine.RunGameSeconds(seconds);
    std::printf("ran %s: %lld frames, %.2f s of game time\n", levelPath.c_str(), static_cast<long long>(Time::frameCount()),
                Time::time());
    for (GameObject* o : engine.scene().objects()) {
      // An object may carry several components of a type; each gets its own line.
      for (auto* m : o->GetComponents<StateMachineComponent>())
        std::printf("  machine %s on %s: state %s\n", m->machineName.empty() ? "(unnamed)" : m->machineName.c_str(),
                    o->name.c_str(), m->ActiveStateName().c_str());
      for (auto* img : o->GetComponents<Image>())
        std::printf("  image %s on %s: fill %.3f\n", img->sprite.c_str(), o->name.c_str(), img->fillAmount);
      for (auto* t : o->GetComponents<Text>()) std::printf("  text on %s: \"%s\"\n", o->name.c_str(), t->text.c_str());
    }
    std::printf("  %d warnings, %d errors\n", warnings, errors);
  } catch (const SceneLoadError& e) {
    // Sets rc instead of returning, so that the log settings below are restored on this path as
    // well.
    rc = cli::Fail("demo", e.what());
  }
  Log::SetMinimumLevel(previousLevel);
  Log::SetSink(previous);
  return rc;
}

// Weak defaults: a module's own command file replaces them.
__attribute__((weak)) int RunFightCommand(int, char**) { return NotAvailable("fight"); }
// A strong definition of the same name wins at link time, so a command can be linked in or left
// out without touching kCommands.
__attribute__((weak)) int RunGesturesCommand(int, char**) { return NotAvailable("gestures"); }
__attribute__((weak)) int RunConfigCommand(int, char**) { return NotAvailable("config"); }
__attribute__((weak)) int RunCampaignCommand(int, char**) { return NotAvailable("campaign"); }
__attribute__((weak)) int RunBridgeCommand(int, char**) { return NotAvailable("bridge"); }
__attribute__((weak)) int RunPlayCommand(int, char**) { return NotAvailable("play (the window)"); }

namespace {

// One row of the dispatch table: name is compared with the first argument, summary appears in the
// usage text, and run returns the exit code. For `ragbrawl demo --seconds 2`, run gets argc 3 and
// an argv that starts at "demo".
struct Command {
  const char* name;
  const char* summary;
  int (*run)(int argc, char** argv);
};

// One line per command: `ragbrawl --help` lists them in this order.
const Command kCommands[] = {
    {"fight", "run a fight headless and report it", RunFightCommand},
    {"campaign", "play the campaign's levels in a row with the bot", RunCampaignCommand},
    {"gestures", "gesture sets against stick traces: detect, practice", RunGesturesCommand},
    {"config", "remote settings: get one typed value, list the stored keys", RunConfigCommand},
    {"bridge", "build a rope bridge and print its layout", RunBridgeCommand},
    {"poses", "measure the motion in full-pose traces (fight --poses)", RunPosesCommand},
    {"components", "every component type and state-machine action the scene data can name", RunComponentsCommand},
    {"play", "the fight in a window: watch, play, replay a recording", RunPlayCommand},
    {"demo", "run any engine level headless and print its state", RunDemoCommand},
    {"balance", "many bot fights side by side, summarised; sweeps, records, plots", RunBalanceCommand},
};

std::string Usage() {
  std::string u = "usage: ragbrawl <command> [options]\ncommands:\n";
  for (const Command& c : kCommands) {
    // Holds 159 characters and the terminator. Indent, padded name and space take 14 and the
    // newline 1, so a summary may have up to 144 characters; a longer one would be cut and lose
    // its newline.
    char line[160];
    std::snprintf(line, sizeof line, "  %-11s %s\n", c.name, c.summary);
    u += line;
  }
  u += "  help        this text (also --help, -h); help COMMAND: that command's usage;\n"
       "              --version prints the version\n"
       "Every command answers --help (ragbrawl fight --help). Options take --name VALUE or\n"
       "--name=VALUE. Errors are one line on stderr, 'ragbrawl <command>: <reason>', exit code 2.\n";
  return u;
}

// An installed program (DIR/bin/ragbrawl) reads the scene data installed with it
// (DIR/share/ragbrawl/assets) rather than the folder it was built from, unless
// RAGBRAWL_ASSETS names one.
void UseInstalledAssets() {
  // A variable that is set but empty counts as not set.
  if (const char* set = std::getenv("RAGBRAWL_ASSETS"); set && *set) return;
  std::error_code ec;
  // On Linux this link names the running binary. If it cannot be read, ec is set instead of an
  // exception being thrown, and the environment stays as it was.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  // For /usr/local/bin/ragbrawl the first parent_path gives /usr/local/bin and the second
  // /usr/local, so the folder tried is /usr/local/share/ragbrawl/assets.
  const std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "ragbrawl" / "assets";
  // Without a levels folder there, as when run from a build folder, nothing is changed. The final
  // 1 allows overwriting, which an empty but existing variable needs.
  if (std::filesystem::is_directory(installed / "levels", ec)) ::setenv("RAGBRAWL_ASSETS", installed.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Reports reach a pipe or a file line by line, as they are written.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Has to come before any command runs, since commands look up their default levels through the
  // asset folder.
  UseInstalledAssets();
  if (argc < 2) {
    // Usage shown for a missing command is an error, so it goes to stderr with code 2; usage that
    // was asked for goes to stdout with code 0.
    std::fputs(Usage().c_str(), stderr);
    return 2;
  }
  const std::string command = argv[1];
  if ((command == "help") && argc > 2) {
    // `ragbrawl help fight` is `ragbrawl fight --help`.
    for (const Command& c : kCommands)
      if (std::strcmp(argv[2], c.name) == 0) {
        // An array, because argv holds pointers to writable characters and a string literal does
        // not convert to one.
        char helpFlag[] = "--help";
        // Laid out like a real argv: the command name first and a null pointer last, which the
        // count of 2 leaves out.
        char* helpArgv[] = {argv[2], helpFlag, nullptr};
        return c.run(2, helpArgv);
      }
    std::fprintf(stderr, "ragbrawl: unknown command '%s' (see 'ragbrawl --help')\n", argv[2]);
    return 2;
  }
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("ragbrawl %s\n", cli::Version());
    return 0;
  }
  // The command sees itself as argv[0].
  for (const Command& c : kCommands)
    if (command == c.name) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "ragbrawl: unknown command '%s' (see 'ragbrawl --help')\n", command.c_str());
  return 2;
}
