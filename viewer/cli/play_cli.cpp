// `ragbrawl play`: the fight in a window.
#include <cstdio>
#include <string>

#include "app/cli/CommandLine.h"
#include "app/runner/FightRunner.h"
#include "viewer/Viewer.h"

namespace {

// Turns the command line into one options struct and hands it to a viewer window, whose Run result
// becomes the exit code. Defaults are set first, parsing overwrites them, and then come checks on
// how options combine, which need the parsed values. The window is built only once those checks
// pass, so a refused combination ends the command before one opens.
const char* kUsage =
    "usage: ragbrawl play [--level FILE] [--seed S] [--settings FILE] [--ads FILE] [--input bot|FILE]\n"
    "                     [--width W --height H] [--seconds S --screenshot FILE.png] [--hidden]\n"
    "                     [--debug] [--panels]\n"
    "                     [--record FILE | --replay FILE]\n"
    "  Opens a window and runs the level (default assets/levels/arena.json) in real time.\n"
    "  Drag in the lower-left part of the window to move the stick; the strike keys are\n"
    "  listed on screen. F1 panels, F2 debug drawing, F3 free-look camera (right drag, wheel),\n"
    "  F5 restart, F6 pause, F7 one physics step, F8 slow motion, Esc quits.\n"
    "  --input     bot: the built-in player bot plays; FILE: an input script (CSV\n"
    "              t,stick_x,stick_y,keys). Without it the mouse and keys play.\n"
    "  --seconds   run S seconds of game time in frames of exactly 1/60 s, then exit\n"
    "  --screenshot  write the last frame of a --seconds run as a PNG\n"
    "  --hidden    keep the window off the screen (tests, screenshots)\n"
    "  --debug     start with the debug drawing on; --panels: with the panels unfolded\n"
    "  --record    write a recording of the run (docs/recording.md); F5 starts it over\n"
    "  --replay    show a recording with a timeline: play / pause (space), step (F7), seek\n"
    "              with the slider (back re-runs from the start)\n";

}  // namespace

int RunPlayCommand(int argc, char** argv) {
  viewer::ViewerOptions options;
  options.fight.input = "idle";
  // A window run goes on until it is closed; the level's own flow decides what
  // happens after a side is down.
  options.fight.maxSeconds = 1e7;
  options.fight.afterDeathSeconds = 1e7;
  // Kept apart from options.fight.input, which already holds "idle": an empty string here means
  // --input was not given, and the checks below depend on that.
  std::string input;
  cli::CommandLine cl("play", kUsage);
  cl.Text("--level", options.fight.level)
      .Integer("--seed", options.fight.seed)
      .Text("--settings", options.fight.settings)
      .Text("--ads", options.fight.ads)
      .Text("--input", input)
      .Integer("--width", options.width, 160, 8192)
      .Integer("--height", options.height, 120, 8192)
      .Real("--seconds", options.seconds, cli::Above(0), 86400)
      .Text("--screenshot", options.screenshot)
      .Flag("--hidden", options.hidden)
      .Flag("--debug", options.debugDrawing)
      .Flag("--panels", options.openPanels)
      .Text("--record", options.record)
      .Text("--replay", options.replay);
  // A value from Parse is an exit code that ends the command here; an empty result means carry on.
  if (auto exit = cl.Parse(argc, argv)) return *exit;
  // "idle" is the internal default for mouse and key play, so typing it is refused rather than
  // taken as a script name.
  if (input == "idle") return cl.Fail("--input takes bot or a CSV file; without it the mouse and keys play");
  if (!input.empty()) options.fight.input = input;
  // Tests input, not options.fight.input, which is never empty here and would make every replay
  // fail.
  if (!options.replay.empty() && (!options.record.empty() || !input.empty() || !options.fight.level.empty() ||
                                  !options.fight.settings.empty() || !options.fight.ads.empty()))
    return cl.Fail("--replay shows the recording's own level, input and files; drop --record, --input, --level, "
                   "--settings and --ads");
  if (!options.screenshot.empty() && options.seconds <= 0) return cl.Fail("--screenshot needs --seconds");
  // The fight's own limit sits one second past the requested run, so --seconds 10 gives 11 and the
  // fight limit is not what cuts the run short. Without --seconds the 1e7 stays.
  if (options.seconds > 0) options.fight.maxSeconds = options.seconds + 1.0;
  // Both construction and Run are inside the try, so a setup failure at either point reaches the
  // handlers, after the window object has been destroyed.
  try {
    viewer::Viewer window(options);
    return window.Run();
  } catch (const FightSetupError& e) {
    // A fight that cannot be set up is reported the same way as a bad option.
    return cl.Fail(e.what());
  } catch (const viewer::ViewerError& e) {
    // Not a usage error: the machine has no display or no OpenGL 3.3.
    std::fprintf(stderr, "ragbrawl play: %s\n", e.what());
    return 1;
  }
}
