// `ragbrawl campaign`: plays levels 1..N in a row with the player bot.
#include <cstdio>
#include <iostream>
#include <string>

#include "app/cli/CommandLine.h"
#include "app/cli/LogOption.h"
#include "app/cli/Progress.h"
#include "app/runner/Campaign.h"
#include "app/runner/FightRunner.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace {
const char* kUsage =
    "usage: ragbrawl campaign --levels N [--seed S] [--level FILE] [--level-seconds S] [--settings FILE]\n"
    "                         [--ads FILE] [--analytics FILE] [--json] [--log info|warning|error]\n"
    "  Plays levels 1..N (N from 1 to 1000) in a row with the player bot, reloading the scene\n"
    "  between them, and prints per level: result, game seconds, ads shown, events sent.\n"
    "  --json    one JSON object; identical runs give identical output except wall_seconds\n"
    "  --level-seconds  game seconds a level may take before it counts as unfinished and the\n"
    "                   campaign stops (default 300)\n"
    "  Exit code 0 when every level was won, 1 when the campaign stopped early (a level not\n"
    "  won in time), 2 for bad options or files.\n";
}  // namespace

// The options write straight into these locals through references, so the values they hold before
// Parse are the defaults. The log level takes effect only after parsing has succeeded.
int RunCampaignCommand(int argc, char** argv) {
  CampaignOptions options;
  bool json = false;
  LogLevel logLevel = LogLevel::Warning;
  cli::CommandLine cl("campaign", kUsage);
  // Required marks the option added last, so it has to follow --levels directly. The minimum of 1
  // also keeps the division by options.levels in onFrame away from zero.
  cl.Integer("--levels", options.levels, 1, 1000)
      .Required()
      .Integer("--seed", options.seed)
      .Text("--level", options.level)
      .Real("--level-seconds", options.maxSecondsPerLevel, cli::Above(0), 86400)
      .Text("--settings", options.settings)
      .Text("--ads", options.ads)
      .Text("--analytics", options.analytics)
      .Flag("--json", json);
  cli::AddLogOption(cl, logLevel);
  if (auto exit = cl.Parse(argc, argv)) return *exit;
  Log::SetMinimumLevel(logLevel);
  cli::Progress progress("campaign");
  options.onFrame = [&](int level, double seconds) {
    char detail[128];
    std::snprintf(detail, sizeof detail, "level %d of %d, %.1f s of game time", level, options.levels, seconds);
    // Each level is worth an equal share, filled by its game time against the limit: level 3 of 10
    // at 150 s of 300 gives (2 + 0.5) / 10 = 0.25. A level won early makes the fraction jump to
    // the next share.
    progress.Update((level - 1 + seconds / options.maxSecondsPerLevel) / options.levels, detail);
  };
  try {
    const CampaignReport r = RunCampaign(options);
    progress.Done();
    if (json) std::cout << CampaignReportJson(r) << std::endl;
    else std::cout << CampaignReportText(r) << std::flush;
    // A level left unfinished ends the campaign before the last level: the run
    // did not do what was asked, so scripts must be able to tell.
    if (r.levels.empty() || r.levels.back().result != "won" || static_cast<int>(r.levels.size()) < options.levels) {
      // An empty report has no back() to read, so level 1 is named as the stopping place.
      const int at = r.levels.empty() ? 1 : r.levels.back().level;
      char why[160];
      std::snprintf(why, sizeof why, "stopped at level %d of %d: not won within %g s of game time", at,
                    options.levels, options.maxSecondsPerLevel);
      // The 2 that Fail returns is dropped: exit code 1 tells scripts that the campaign stopped
      // early, as opposed to bad options. The report is already on stdout by now.
      cli::Fail("campaign", why);
      return 1;
    }
  } catch (const FightSetupError& e) {
    progress.Done();
    return cl.Fail(e.what());
  }
  return 0;
}
