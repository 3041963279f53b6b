// The ragbrawl program: dispatches to its subcommands.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/StateMachine.h"
#include "engine/UI.h"

namespace {

const char* kUsage =
    "usage: ragbrawl <command> [options]\n"
    "commands:\n"
    "  fight      run a fight headless and report it (ragbrawl fight --help)\n"
    "  gestures   gesture sets: detect, practice (ragbrawl gestures --help)\n"
    "  config     remote settings (ragbrawl config --help)\n"
    "  campaign   the campaign's levels\n"
    "  bridge     the rope-bridge props level\n"
    "  demo       run an engine level headless: ragbrawl demo [LEVEL] [--seconds S]\n"
    "  help       this text\n";

int NotAvailable(const char* command) {
  std::fprintf(stderr, "ragbrawl: %s is not available in this build\n", command);
  return 2;
}

std::string DefaultDemoLevel() { return Resources::Path("levels/demo.json"); }

int RunDemoCommand(int argc, char** argv) {
  std::string level = DefaultDemoLevel();
  double seconds = 4.0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs("usage: ragbrawl demo [LEVEL] [--seconds S]\n", stdout);
      return 0;
    }
    if (a == "--seconds") {
      char* end = nullptr;
      if (i + 1 >= argc || (seconds = std::strtod(argv[++i], &end), !end || *end || !(seconds > 0) || seconds > 3600)) {
        std::fprintf(stderr, "ragbrawl demo: --seconds needs a number of seconds in (0, 3600]\n");
        return 2;
      }
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "ragbrawl demo: unknown option %s\n", a.c_str());
      return 2;
    } else {
      level = a;
    }
  }
  return RunEngineDemo(level, seconds);
}

}  // namespace

int RunEngineDemo(const std::string& levelPath, double seconds) {
  RegisterAllTypes();
  Engine engine;
  int warnings = 0, errors = 0;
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
    engine.LoadLevel(levelPath);
    engine.RunGameSeconds(seconds);
    std::printf("ran %s: %lld frames, %.2f s of game time\n", levelPath.c_str(), static_cast<long long>(Time::frameCount()),
                Time::time());
    for (GameObject* o : engine.scene().objects()) {
      for (auto* m : o->GetComponents<StateMachineComponent>())
        std::printf("  machine %s on %s: state %s\n", m->machineName.empty() ? "(unnamed)" : m->machineName.c_str(),
                    o->name.c_str(), m->ActiveStateName().c_str());
      for (auto* img : o->GetComponents<Image>())
        std::printf("  image %s on %s: fill %.3f\n", img->sprite.c_str(), o->name.c_str(), img->fillAmount);
      for (auto* t : o->GetComponents<Text>()) std::printf("  text on %s: \"%s\"\n", o->name.c_str(), t->text.c_str());
    }
    std::printf("  %d warnings, %d errors\n", warnings, errors);
  } catch (const SceneLoadError& e) {
    std::fprintf(stderr, "ragbrawl: %s\n", e.what());
    rc = 1;
  }
  Log::SetMinimumLevel(previousLevel);
  Log::SetSink(previous);
  return rc;
}

// Weak defaults: a module's own command file replaces them.
__attribute__((weak)) int RunFightCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs("usage: ragbrawl fight (runs the engine demo scene until the fight is built)\n", stdout);
      return 0;
    }
  std::printf("ragbrawl: the fight is not built yet; ran the engine demo scene\n");
  return RunEngineDemo(DefaultDemoLevel(), 4.0);
}
__attribute__((weak)) int RunGesturesCommand(int, char**) { return NotAvailable("gestures"); }
__attribute__((weak)) int RunConfigCommand(int, char**) { return NotAvailable("config"); }
__attribute__((weak)) int RunCampaignCommand(int, char**) { return NotAvailable("campaign"); }
__attribute__((weak)) int RunBridgeCommand(int, char**) { return NotAvailable("bridge"); }

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The command sees itself as argv[0].
  int subArgc = argc - 1;
  char** subArgv = argv + 1;
  if (command == "fight") return RunFightCommand(subArgc, subArgv);
  if (command == "gestures") return RunGesturesCommand(subArgc, subArgv);
  if (command == "config") return RunConfigCommand(subArgc, subArgv);
  if (command == "campaign") return RunCampaignCommand(subArgc, subArgv);
  if (command == "bridge") return RunBridgeCommand(subArgc, subArgv);
  if (command == "demo") return RunDemoCommand(subArgc, subArgv);
  std::fprintf(stderr, "ragbrawl: unknown command '%s'\n%s", command.c_str(), kUsage);
  return 2;
}
