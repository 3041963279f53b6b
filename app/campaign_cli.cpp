// `ragbrawl campaign`: plays levels 1..N in a row with the player bot.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/runner/Campaign.h"
#include "app/runner/FightRunner.h"
#include "engine/Log.h"

namespace {
const char* kUsage =
    "usage: ragbrawl campaign --levels N [--seed S] [--level FILE] [--settings FILE] [--ads FILE]\n"
    "                         [--analytics FILE] [--json] [--log info|warning|error]\n"
    "  Plays levels 1..N in a row with the player bot, reloading the scene between them,\n"
    "  and prints per level: result, game seconds, ads shown, events sent.\n";

int Fail(const std::string& m) {
  std::fprintf(stderr, "ragbrawl campaign: %s\n", m.c_str());
  return 2;
}
}  // namespace

int RunCampaignCommand(int argc, char** argv) {
  CampaignOptions options;
  bool json = false, haveLevels = false;
  LogLevel logLevel = LogLevel::Warning;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--json") {
      json = true;
      continue;
    }
    if (a != "--levels" && a != "--seed" && a != "--level" && a != "--settings" && a != "--ads" &&
        a != "--analytics" && a != "--log") {
      std::fputs(kUsage, stderr);
      return Fail("unknown option '" + a + "'");
    }
    if (i + 1 >= argc) return Fail(a + " needs a value");
    const std::string v = argv[++i];
    char* end = nullptr;
    if (a == "--levels") {
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 1 || n > 1000) return Fail("--levels must be a whole number from 1 to 1000, got '" + v + "'");
      options.levels = static_cast<int>(n);
      haveLevels = true;
    } else if (a == "--seed") {
      if (v.empty() || v[0] == '-') return Fail("--seed must be a non-negative integer, got '" + v + "'");
      options.seed = std::strtoull(v.c_str(), &end, 10);
      if (*end) return Fail("--seed must be a non-negative integer, got '" + v + "'");
    } else if (a == "--level") options.level = v;
    else if (a == "--settings") options.settings = v;
    else if (a == "--ads") options.ads = v;
    else if (a == "--analytics") options.analytics = v;
    else {
      if (v == "info") logLevel = LogLevel::Info;
      else if (v == "warning") logLevel = LogLevel::Warning;
      else if (v == "error") logLevel = LogLevel::Error;
      else return Fail("--log must be info, warning or error, got '" + v + "'");
    }
  }
  if (!haveLevels) return Fail("--levels N is required");
  Log::SetMinimumLevel(logLevel);
  try {
    const CampaignReport r = RunCampaign(options);
    if (json) std::cout << CampaignReportJson(r) << std::endl;
    else std::cout << CampaignReportText(r) << std::flush;
  } catch (const FightSetupError& e) {
    return Fail(e.what());
  }
  return 0;
}
