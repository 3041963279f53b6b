// `ragbrawl campaign`: plays levels 1..N in a row with the player bot.
#include <iostream>
#include <string>

#include "app/cli/CommandLine.h"
#include "app/cli/LogOption.h"
#include "app/runner/Campaign.h"
#include "app/runner/FightRunner.h"
#include "engine/Log.h"

namespace {
const char* kUsage =
    "usage: ragbrawl campaign --levels N [--seed S] [--level FILE] [--settings FILE] [--ads FILE]\n"
    "                         [--analytics FILE] [--json] [--log info|warning|error]\n"
    "  Plays levels 1..N (N from 1 to 1000) in a row with the player bot, reloading the scene\n"
    "  between them, and prints per level: result, game seconds, ads shown, events sent.\n"
    "  --json    one JSON object; identical runs give identical output except wall_seconds\n";
}  // namespace

int RunCampaignCommand(int argc, char** argv) {
  CampaignOptions options;
  bool json = false;
  LogLevel logLevel = LogLevel::Warning;
  cli::CommandLine cl("campaign", kUsage);
  cl.Integer("--levels", options.levels, 1, 1000)
      .Required()
      .Integer("--seed", options.seed)
      .Text("--level", options.level)
      .Text("--settings", options.settings)
      .Text("--ads", options.ads)
      .Text("--analytics", options.analytics)
      .Flag("--json", json);
  cli::AddLogOption(cl, logLevel);
  if (auto exit = cl.Parse(argc, argv)) return *exit;
  Log::SetMinimumLevel(logLevel);
  try {
    const CampaignReport r = RunCampaign(options);
    if (json) std::cout << CampaignReportJson(r) << std::endl;
    else std::cout << CampaignReportText(r) << std::flush;
  } catch (const FightSetupError& e) {
    return cl.Fail(e.what());
  }
  return 0;
}
