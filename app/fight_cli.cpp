// `ragbrawl fight`: runs a level headless and reports what happened.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/cli/CommandLine.h"
#include "app/cli/LogOption.h"
#include "app/cli/Progress.h"
#include "app/runner/FightRunner.h"
#include "app/runner/Recording.h"
#include "engine/JsonText.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace {

// Both ways of running a fight follow one path: set up a session, call Step() until it returns
// false, then print a single report on stdout. RunFightCommand parses the options and either
// drives a session from them or hands over to RunRecordedFight, which takes its frames from a
// recording. Progress and errors go to stderr, so stdout carries nothing but the report, and setup
// or recording exceptions end as one line with exit code 2.
const char* kUsage =
    "usage: ragbrawl fight [--level FILE] [--seed N] [--seconds MAX] [--input bot|idle|FILE]\n"
    "                      [--trace FILE] [--poses FILE] [--after S] [--settings FILE] [--ads FILE]\n"
    "                      [--analytics FILE] [--record FILE | --replay FILE] [--json]\n"
    "                      [--log info|warning|error]\n"
    "  Runs the level (default assets/levels/arena.json) in headless frames of 1/60 s until MAX\n"
    "  seconds of game time (default 120, at most 86400) or S seconds (--after, default 2) after\n"
    "  one side is all down. A later fight that ends in that time (the level started over, or a\n"
    "  fighter revived) is watched S seconds too, until its level starts over: the level starting\n"
    "  over once the first fight's S seconds are past ends the run.\n"
    "  --input   bot (default): the built-in player bot, using only the stick and keys;\n"
    "            idle: no input at all; FILE: an input script (CSV t,stick_x,stick_y,keys).\n"
    "            With idle or a script a level may hold the player alone (assets/levels/solo.json).\n"
    "  --seed    any whole number from 0 to 18446744073709551615 (default 1)\n"
    "  --trace   one CSV row per fighter per frame\n"
    "  --poses   every frame's pose and collider of every rigid body, as JSON lines\n"
    "            (ragbrawl poses measure FILE reads them)\n"
    "  --record FILE  write a recording of the run (level, seed, files, every frame's input)\n"
    "  --replay FILE  run a recording instead: the same JSON as the recorded run, but\n"
    "            wall_seconds (--level, --seed, --input, --settings, --ads come from it)\n"
    "  --json    one JSON object instead of the timeline; the same level, seed and input give\n"
    "            the same output, except wall_seconds (the wall-clock time the run took).\n"
    "            finite is false when a body's pose ever became NaN or infinite (the physics\n"
    "            blew up; the other figures are then not to be trusted). docs/fight-reports.md\n"
    "            lists every field.\n";

void PrintReport(const FightReport& report, bool json) {
  // The JSON object gets its line end here, while the text report is printed exactly as
  // FightReportText built it.
  if (json) std::cout << FightReportJson(report) << std::endl;
  else std::cout << FightReportText(report) << std::flush;
}

// `fight --replay FILE`: the recorded run again, headless.
int RunRecordedFight(cli::CommandLine& cl, const std::string& path, const FightOptions& given,
                     const std::string& record, bool json) {
  // These are the values RunFightCommand starts from, so a difference means the option was given.
  // An explicit `--input bot` equals the default and passes.
  if (!given.level.empty() || !given.settings.empty() || !given.ads.empty() || given.input != "bot")
    return cl.Fail("--replay runs the recording's own level, input and files; drop --level, --input, --settings "
                   "and --ads");
  if (!record.empty()) return cl.Fail("--replay and --record do not go together");
  try {
    const Recording recording = LoadRecording(path);
    // The session is declared after the recording it replays, so it is destroyed first.
    ReplaySession replay(recording, &given);
    cli::Progress progress("fight --replay");
    const double frames = static_cast<double>(recording.frames.size());
    while (replay.Step()) {
      char detail[96];
      std::snprintf(detail, sizeof detail, "frame %zu of %.0f", replay.frame(), frames);
      // Frame 150 of 600 gives 0.25; a recording without frames counts as complete instead of
      // dividing by zero.
      progress.Update(frames > 0 ? replay.frame() / frames : 1.0, detail);
    }
    progress.Done();
    PrintReport(replay.session().Report(), json);
  } catch (const RecordingError& e) {
    // Unwinding has already destroyed the progress display, which erases its line, so the error
    // starts on a clean one.
    return cl.Fail(e.what());
  } catch (const FightSetupError& e) {
    return cl.Fail(e.what());
  }
  return 0;
}

}  // namespace

int RunFightCommand(int argc, char** argv) {
  FightOptions options;
  // Must be set before parsing: the replay check and the lone-player test below both compare
  // against "bot".
  options.input = "bot";
  bool json = false;
  LogLevel logLevel = LogLevel::Warning;
  cli::CommandLine cl("fight", kUsage);
  // Text refuses an empty value, so a level that is still empty after parsing was not given. The
  // exclusive lower bound on --seconds also keeps the progress division below away from zero.
  cl.Text("--level", options.level)
      .Integer("--seed", options.seed)
      .Real("--seconds", options.maxSeconds, cli::Above(0), 86400)
      .Text("--input", options.input)
      .Text("--trace", options.trace)
      .Text("--poses", options.poses)
      .Real("--after", options.afterDeathSeconds, cli::Above(0), 86400)
      .Text("--settings", options.settings)
      .Text("--ads", options.ads)
      .Text("--analytics", options.analytics)
      .Flag("--json", json);
  std::string record, replay;
  cl.Text("--record", record).Text("--replay", replay);
  cli::AddLogOption(cl, logLevel);
  if (auto exit = cl.Parse(argc, argv)) return *exit;
  // Set before any session exists, so messages from loading a level or a recording obey --log too.
  Log::SetMinimumLevel(logLevel);
  // The report names the level file; JSON text can only carry a UTF-8 name.
  if (json && !IsValidUtf8(options.level))
    return cl.Fail("--level: the path is not valid UTF-8, so the JSON report cannot name it");
  if (!replay.empty()) return RunRecordedFight(cl, replay, options, record, json);
  try {
    FightSession session(options);
    // A lone player (the solo level) may walk by a script or stand idle; only the bot needs an opponent.
    const bool lonePlayer = options.input != "bot" && session.engine().scene().FindWithTag("Player") != nullptr;
    // A level without a fight is refused unless a script or idle input has a player to move: the
    // solo level runs with `--input idle` but exits with 2 under the bot.
    if (const std::string why = WhyNoFight(session.engine().scene()); !why.empty() && !lonePlayer)
      return cl.Fail((options.level.empty() ? DefaultLevelPath() : options.level) + ": " + why);
    std::unique_ptr<RecordingWriter> recorder;
    // Created after the level is accepted and before the first Step, so a refused level starts no
    // recording and no frame is missed.
    if (!record.empty()) recorder = std::make_unique<RecordingWriter>(record, session, options.input);
    cli::Progress progress("fight");
    // Step() returning false has still run a frame, so three true results mean four EndFrame
    // calls: three in the loop and one after it.
    while (session.Step()) {
      if (recorder) recorder->EndFrame(options.frameSeconds);
      const double t = session.engine().clock().time;
      char detail[96];
      std::snprintf(detail, sizeof detail, "%.1f of at most %g s of game time", t, options.maxSeconds);
      // At 30 s of a 120 s limit this is 0.25; a fight decided early ends the loop before it
      // reaches 1.
      progress.Update(t / options.maxSeconds, detail);
    }
    if (recorder) recorder->EndFrame(options.frameSeconds);  // the frame that ended the fight
    progress.Done();
    PrintReport(session.Report(), json);
  } catch (const FightSetupError& e) {
    return cl.Fail(e.what());
  } catch (const RecordingError& e) {
    return cl.Fail(e.what());
  }
  // The exit code says that the run completed, not who won: an undecided fight returns 0 as well.
  return 0;
}
