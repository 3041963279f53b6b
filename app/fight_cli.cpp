// `ragbrawl fight`: runs a level headless and reports what happened.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/runner/FightRunner.h"
#include "engine/Log.h"

namespace {

const char* kUsage =
    "usage: ragbrawl fight [--level FILE] [--seed N] [--seconds MAX] [--input idle|bot|FILE]\n"
    "                      [--trace FILE] [--settings FILE] [--ads FILE] [--analytics FILE] [--json]\n"
    "                      [--log info|warning|error]\n"
    "  Runs the level (default assets/levels/arena.json) in headless frames of 1/60 s until MAX\n"
    "  seconds of game time (default 120) or 2 s after one side is all down.\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "ragbrawl fight: %s\n", message.c_str());
  return 2;
}

bool ParseUnsigned(const char* s, uint64_t& out) {
  if (!s || !*s || *s == '-') return false;
  char* end = nullptr;
  out = std::strtoull(s, &end, 10);
  return end && *end == '\0';
}

bool ParsePositive(const char* s, double& out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end && *end == '\0' && out > 0 && out < 1e7;
}

}  // namespace

int RunFightCommand(int argc, char** argv) {
  FightOptions options;
  bool json = false;
  LogLevel logLevel = LogLevel::Warning;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* flag) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)flag;
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--level" || a == "--input" || a == "--trace" || a == "--settings" || a == "--ads" ||
               a == "--analytics" || a == "--seed" ||
               a == "--seconds" || a == "--log") {
      const char* v = value(a.c_str());
      if (!v) return Fail(a + " needs a value");
      if (a == "--level") options.level = v;
      else if (a == "--input") options.input = v;
      else if (a == "--trace") options.trace = v;
      else if (a == "--settings") options.settings = v;
      else if (a == "--ads") options.ads = v;
      else if (a == "--analytics") options.analytics = v;
      else if (a == "--seed") {
        if (!ParseUnsigned(v, options.seed)) return Fail("--seed must be a non-negative integer, got '" + std::string(v) + "'");
      } else if (a == "--seconds") {
        if (!ParsePositive(v, options.maxSeconds)) return Fail("--seconds must be a positive number, got '" + std::string(v) + "'");
      } else {
        const std::string l = v;
        if (l == "info") logLevel = LogLevel::Info;
        else if (l == "warning") logLevel = LogLevel::Warning;
        else if (l == "error") logLevel = LogLevel::Error;
        else return Fail("--log must be info, warning or error, got '" + l + "'");
      }
    } else {
      std::fputs(kUsage, stderr);
      return Fail("unknown option '" + a + "'");
    }
  }
  Log::SetMinimumLevel(logLevel);
  try {
    FightSession session(options);
    const FightReport report = session.Run();
    if (json) std::cout << FightReportJson(report) << std::endl;
    else std::cout << FightReportText(report) << std::flush;
  } catch (const FightSetupError& e) {
    return Fail(e.what());
  }
  return 0;
}
