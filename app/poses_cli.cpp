// `ragbrawl poses`: reads full-pose traces written by `ragbrawl fight --poses`.
#include <iostream>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/cli/CommandLine.h"
#include "app/runner/MotionMeasure.h"

namespace {

const char* kUsage =
    "usage: ragbrawl poses measure FILE... [--floor Y] [--json]\n"
    "  Measures the motion in pose traces (ragbrawl fight --poses FILE): torso lean standing idle,\n"
    "  foot lift and planted-foot slide while walking, knocked-out fighters coming to rest, living\n"
    "  fighters getting up, hand and joint stretch, floor penetration, joint limits and the winner\n"
    "  after the fight. A level reload inside a trace starts a new part, measured on its own; with\n"
    "  several parts or files the figures are folded together (the worst case of each).\n"
    "  --floor Y   height of the floor (default 0)\n"
    "  --json      one JSON line per part, then the folded summary\n";

// Splits the arguments into options and trace files, measures each part of each trace, then prints
// the figures folded over all parts. Errors go through the command-line helper, whose exit code is
// returned.
int RunMeasure(int argc, char** argv) {
  MotionSettings settings;
  bool json = false;
  cli::CommandLine cl("poses measure", kUsage);
  cl.Real("--floor", settings.floorY, -1e6, 1e6).Flag("--json", json);
  // The trace files are every argument that is neither an option nor an option's value.
  std::vector<std::string> files, options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone "-" has length 1 and therefore counts as a file name.
    if (a.size() > 1 && a[0] == '-') {
      options.push_back(a);
      // The value is taken here, before the dash test can see it, so a number after --floor is not
      // mistaken for a file. From "a.txt --floor -0.5 --json" come the file a.txt and the options
      // --floor, -0.5 and --json. With nothing after it, --floor goes to the parser alone.
      if (a == "--floor" && i + 1 < argc) options.emplace_back(argv[++i]);
    } else {
      files.push_back(a);
    }
  }
  if (auto exit = cl.Parse(options)) return *exit;
  if (files.empty()) return cl.Fail("no pose trace given (see 'ragbrawl poses --help')");
  std::vector<MotionFigures> all;
  try {
    for (const std::string& f : files) {
      for (const PoseTrace& part : PoseTrace::ReadFile(f)) {
        all.push_back(MeasureMotion(part, settings));
        if (json) std::cout << MotionFiguresJson(all.back()) << "\n";
      }
    }
  } catch (const PoseTraceError& e) {
    // With --json, the lines of parts measured before the error are already on the output; no
    // summary follows them.
    return cl.Fail(e.what());
  }
  const MotionSummary summary = Summarize(all);
  if (json) std::cout << MotionSummaryJson(summary) << std::endl;
  else std::cout << MotionSummaryText(summary) << std::flush;
  return 0;
}

}  // namespace

int RunPosesCommand(int argc, char** argv) {
  return cli::RunSubcommand("poses", kUsage, argc, argv, {{"measure", RunMeasure}});
}
