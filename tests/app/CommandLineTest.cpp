// The option parsing every command shares, and the program checked command by
// command for the behaviour that parsing promises (help, version, one-line errors).
#include <gtest/gtest.h>

#include <cmath>
#include <cctype>
#include <cstdint>
#include <set>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "app/cli/CommandLine.h"
#include "app/cli/Progress.h"

namespace {

// The shared option parser is tested in-process and then through the built program. ParseArgs
// wires one sample command line to the fields of a Parsed, whose initial values serve as the
// option defaults, and returns the exit code with the captured output. EveryCommand launches the
// binary for each name in kCommands, and SynopsisOptions turns its help text into a set of options
// to try back on that command. The last test covers the text of the progress line alone.
struct Parsed {
  // Empty when parsing succeeded and a command could go on to run. Otherwise the code to exit
  // with: 0 after help or version, 2 after bad usage.
  std::optional<int> exit;
  std::string err;
  std::string out;
  bool json = false;
  std::string level = "default.json";
  uint64_t seed = 1;
  int levels = 1;
  double seconds = 120;
  // Starts empty, so an absent option can be told from any number the user could give.
  std::optional<float> gap;
  std::string mode = "bot";
  std::string positional;
};

// The options write straight into the fields of `p`, so it is declared before the parser and
// outlives it. Each call builds a new parser, so nothing carries over between cases.
Parsed ParseArgs(const std::vector<std::string>& args, bool withPositional = false) {
  Parsed p;
  cli::CommandLine cl("fight", "usage: ragbrawl fight [options]");
  cl.Flag("--json", p.json)
      .Text("--level", p.level)
      .Integer("--seed", p.seed)
      .Integer("--levels", p.levels, 1, 1000)
      .Real("--seconds", p.seconds, cli::Above(0), 86400)
      .Real("--gap", p.gap, 0.25, 1.5)
      .Choice("--mode", p.mode, {"bot", "idle"});
  // Registered on request because the wording depends on it: with no positional a stray word is an
  // "unexpected argument", with one already filled the next is an "unexpected extra argument".
  if (withPositional) cl.Positional("LEVEL", p.positional);
  // GoogleTest allows one capture per stream at a time, so both are collected below before
  // returning, and the next call can start its own.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  p.exit = cl.Parse(args);
  p.out = testing::internal::GetCapturedStdout();
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

// The seed is 2^64 - 1, which a double would round up to 2^64. `--level` appears once in each
// spelling to show that the later one wins whatever its form, and `+7` shows that a leading plus
// is accepted.
TEST(CommandLine, AcceptsBothValueSpellingsAndKeepsTheLastOfARepeat) {
  const Parsed p = ParseArgs({"--level=a.json", "--seed", "18446744073709551615", "--seconds=0.5", "--json",
                              "--gap", "1.5", "--mode=idle", "--levels", "+7", "--level", "b.json"});
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_TRUE(p.err.empty());
  EXPECT_EQ(p.level, "b.json");
  EXPECT_EQ(p.seed, UINT64_MAX);  // read exactly, not through a double
  EXPECT_EQ(p.seconds, 0.5);
  EXPECT_TRUE(p.json);
  EXPECT_EQ(p.gap, 1.5f);
  EXPECT_EQ(p.mode, "idle");
  EXPECT_EQ(p.levels, 7);
}

TEST(CommandLine, LeavesDefaultsAloneWhenOptionsAreAbsent) {
  const Parsed p = ParseArgs({});
  ASSERT_FALSE(p.exit);
  EXPECT_EQ(p.level, "default.json");
  EXPECT_EQ(p.seed, 1u);
  EXPECT_FALSE(p.gap.has_value());
  EXPECT_FALSE(p.json);
}

// The numbers sit at the edges of the checks. 4294967297 is 2^32 + 1, which would turn into a
// valid 1 if it were narrowed to 32 bits before the range check. -0 compares equal to 0, so it
// fails the exclusive lower bound. 1e3 is a number but not in whole-number form, while 0x10 is not
// taken as a number. The value is echoed as typed, hence the two spaces for " 5".
TEST(CommandLine, RefusesBadUsageWithOneLineSayingWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--seconds", "1e9"}, "--seconds 1e9 is above the limit of 86400"},
      {{"--seconds", "0"}, "--seconds 0 is too small: it must be above 0"},
      {{"--seconds", "-0"}, "--seconds -0 is too small: it must be above 0"},
      {{"--seconds", "abc"}, "--seconds abc is not a number"},
      {{"--seconds", "1s"}, "--seconds 1s is not a number"},
      {{"--seconds", "inf"}, "--seconds inf is not a finite number"},
      {{"--seconds", "nan"}, "--seconds nan is not a finite number"},
      {{"--seconds"}, "--seconds needs a value"},
      {{"--seconds="}, "--seconds needs a value"},
      {{"--seed", "18446744073709551616"}, "--seed 18446744073709551616 is above the limit of 18446744073709551615"},
      {{"--seed", "99999999999999999999999"}, "--seed 99999999999999999999999 is above the limit of 18446744073709551615"},
      {{"--seed", "-1"}, "--seed -1 is below the minimum of 0"},
      {{"--seed", "2.5"}, "--seed 2.5 is not a whole number"},
      {{"--seed", "1e3"}, "--seed 1e3 is not a whole number"},
      {{"--seed", "0x10"}, "--seed 0x10 is not a number"},
      {{"--seed", " 5"}, "--seed  5 is not a number"},
      {{"--levels", "0"}, "--levels 0 is below the minimum of 1"},
      {{"--levels", "1001"}, "--levels 1001 is above the limit of 1000"},
      {{"--levels", "4294967297"}, "--levels 4294967297 is above the limit of 1000"},
      {{"--gap", "0.2"}, "--gap 0.2 is below the minimum of 0.25"},
      {{"--mode", "walk"}, "--mode must be bot or idle, got 'walk'"},
      {{"--json=1"}, "--json takes no value"},
      {{"--frobnicate"}, "unknown option '--frobnicate' (see 'ragbrawl fight --help')"},
      {{"--frobnicate=3"}, "unknown option '--frobnicate' (see 'ragbrawl fight --help')"},
      {{"stray"}, "unexpected argument 'stray' (see 'ragbrawl fight --help')"},
  };
  for (const auto& c : cases) {
    const Parsed p = ParseArgs(c.args);
    // Stops the test if a bad value was accepted, since the next line dereferences the optional.
    ASSERT_TRUE(p.exit.has_value()) << c.line;
    EXPECT_EQ(*p.exit, 2) << c.line;
    EXPECT_EQ(p.err, "ragbrawl fight: " + c.line + "\n");
    EXPECT_TRUE(p.out.empty()) << c.line;
  }
}

TEST(CommandLine, HelpAndVersionGoToStdoutAndStopWithZero) {
  // The first element spells out its type so that the list's element type can be deduced; the bare
  // braces then convert to it. The last case shows that help still stops the parse after a valid
  // option.
  for (const auto& args : {std::vector<std::string>{"--help"}, {"-h"}, {"--seed", "3", "-h"}}) {
    const Parsed p = ParseArgs(args);
    ASSERT_TRUE(p.exit.has_value());
    EXPECT_EQ(*p.exit, 0);
    EXPECT_EQ(p.out, "usage: ragbrawl fight [options]\n");
    EXPECT_TRUE(p.err.empty());
  }
  const Parsed v = ParseArgs({"--version"});
  ASSERT_TRUE(v.exit.has_value());
  EXPECT_EQ(*v.exit, 0);
  EXPECT_EQ(v.out, std::string("ragbrawl ") + cli::Version() + "\n");
}

TEST(CommandLine, PositionalsFillInOrderAndExtrasAreRefused) {
  Parsed p = ParseArgs({"--json", "level.json"}, true);
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_EQ(p.positional, "level.json");
  // A lone `--` ends the options, so a name that begins with dashes fills the positional instead
  // of being refused as unknown.
  p = ParseArgs({"--", "--odd-name.json"}, true);
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_EQ(p.positional, "--odd-name.json");
  p = ParseArgs({"a.json", "b.json"}, true);
  EXPECT_EQ(p.exit, 2);
  EXPECT_EQ(p.err, "ragbrawl fight: unexpected extra argument 'b.json'\n");
}

TEST(CommandLine, RequiredOptionsAndEmptyValues) {
  std::string key, def = "unset";
  cli::CommandLine cl("config get", "usage");
  // Required and AllowEmpty each apply to the option added just before them. Without AllowEmpty,
  // `--default=` would be refused as needing a value.
  cl.Text("--key", key).Required().Text("--default", def).AllowEmpty();
  testing::internal::CaptureStderr();
  EXPECT_EQ(cl.Parse({"--default="}), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ragbrawl config get: --key is required\n");
  // False here means an empty optional; even an exit code of 0 would fail this check. The same
  // parser is used again, so the earlier refusal must not linger.
  EXPECT_FALSE(cl.Parse({"--key", "k", "--default="}));
  EXPECT_EQ(def, "");
  // Given is what separates an explicit empty value from an option left out, as the text alone
  // cannot.
  EXPECT_TRUE(cl.Given("--default"));
}

// The program itself: every command and subcommand answers the options every
// command has in the same way.
class EveryCommand : public ::testing::Test {
 protected:
  EveryCommand() : dir("every-command") {}
  // Successive runs reuse one stderr file; that works because RunProgram reads it back into the
  // result before returning.
  cli_test::CliResult Run(const std::string& args) { return cli_test::RunProgram(args, dir.path() / "stderr.txt"); }
  cli_test::ScratchDir dir;
};

// An entry serves both as shell words to run and as the name expected in error messages, so a
// subcommand is written with its group, as in "config get". A command missing from this list is
// not covered by the tests below.
const char* const kCommands[] = {"fight",           "campaign",       "gestures", "gestures detect", "gestures practice",
                                 "config",          "config get",     "config list", "bridge", "components", "demo",
                                 "poses",           "poses measure",  "balance",  "balance merge", "play"};

TEST_F(EveryCommand, AnswersHelpVersionAndUnknownOptionsAlike) {
  for (const std::string command : kCommands) {
    for (const char* help : {"--help", "-h"}) {
      const auto r = Run(command + " " + help);
      EXPECT_EQ(r.code, 0) << command << " " << help << ": " << r.err;
      // A subcommand's help opens with its group's usage: "config get" is cut at the space to
      // "config". With no space, find gives npos and the whole name is kept. rfind from position 0
      // acts as a starts-with test.
      EXPECT_EQ(r.out.rfind("usage: ragbrawl " + command.substr(0, command.find(' ')), 0), 0u) << command << ": " << r.out;
      EXPECT_TRUE(r.err.empty()) << command << ": " << r.err;
    }
    const auto v = Run(command + " --version");
    EXPECT_EQ(v.code, 0) << command;
    EXPECT_EQ(v.out, std::string("ragbrawl ") + cli::Version() + "\n") << command;

    const auto bad = Run(command + " --no-such-option");
    EXPECT_EQ(bad.code, 2) << command;
    EXPECT_EQ(bad.err.rfind("ragbrawl " + command + ": ", 0), 0u) << command << ": " << bad.err;
    // The first newline must be the last character. On empty text both sides would wrap to the
    // same value, so this relies on the prefix check above to rule that out.
    EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << command << ": more than one line: " << bad.err;
    EXPECT_TRUE(bad.out.empty()) << command;
  }
  const auto top = Run("--version");
  EXPECT_EQ(top.code, 0);
  EXPECT_EQ(top.out, std::string("ragbrawl ") + cli::Version() + "\n");
  const auto help = Run("help campaign");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, Run("campaign --help").out);
  EXPECT_EQ(Run("help frobnicate").code, 2);
  const auto unknown = Run("frobnicate");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(unknown.err, "ragbrawl: unknown command 'frobnicate' (see 'ragbrawl --help')\n");
}

// The options a usage synopsis names for exactly `command`: its "ragbrawl
// <command> ..." lines (not those of its subcommands) and their bracketed
// continuation lines.
std::set<std::string> SynopsisOptions(const std::string& usage, const std::string& command) {
  std::set<std::string> options;
  std::istringstream lines(usage);
  bool inSynopsis = false;
  const std::string head = "ragbrawl " + command;
  for (std::string line; std::getline(lines, line);) {
    std::string text = line;
    if (text.rfind("usage: ", 0) == 0) text = text.substr(7);
    const std::size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? "" : text.substr(first);
    // With the head "ragbrawl a", the line "ragbrawl a [--x N]" leaves " [--x N]" and opens the
    // synopsis, while "ragbrawl a sub" leaves a lowercase word and closes it. Other lines continue
    // an open synopsis if they are indented and start with a bracket.
    if (text.rfind(head, 0) == 0) {
      const std::string rest = text.substr(head.size());
      // "ragbrawl balance merge ..." is another command's synopsis.
      inSynopsis = rest.empty() || (rest[0] == ' ' && (rest.size() < 2 || !std::islower(static_cast<unsigned char>(rest[1]))));
    } else if (!(inSynopsis && !text.empty() && text[0] == '[' && line[0] == ' ')) {
      inSynopsis = false;
    }
    if (!inSynopsis) continue;
    // A name runs over lowercase letters and dashes, so "[--x N]" yields "--x", stopping at the
    // space. A bare `--` has no name and is skipped.
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
      std::size_t end = at + 2;
      while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
      if (end > at + 2) options.insert(text.substr(at, end - at));
    }
  }
  return options;
}

TEST_F(EveryCommand, AcceptsEveryOptionItsUsageNames) {
  // `--option=` with nothing after it is refused before anything runs: as
  // needing a value or as taking none, never as an unknown option.
  for (const std::string command : kCommands) {
    const auto help = Run(command + " --help");
    const std::set<std::string> options = SynopsisOptions(help.out, command);
    const bool onlySubcommands = command == "gestures" || command == "config" || command == "poses";
    // The two flags must differ: a group that just holds subcommands has to yield no options, and
    // the rest at least one. This keeps the loop below from passing because nothing was found.
    EXPECT_NE(options.empty(), !onlySubcommands) << command << ": options found in its usage: " << options.size();
    for (const std::string& option : options) {
      if (option == "--help" || option == "--version") continue;
      const auto r = Run(command + " " + option + "=");
      EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << command << " " << option << ": " << r.err;
    }
  }
  // Checks the helper itself: `--x` comes from the synopsis line and `--y` from its continuation,
  // while `--z` belongs to the subcommand and is left out.
  EXPECT_EQ(SynopsisOptions("usage: ragbrawl a [--x N]\n              [--y]\n       ragbrawl a sub [--z]\n", "a"),
            (std::set<std::string>{"--x", "--y"}));
}

}  // namespace

namespace {

// The percentage is cut, not rounded: 0.456 shows 45, and 0.999 stays at 99 so that 100 means
// done. The number is padded to three places, which keeps the line's width steady.
TEST(Progress, LineShowsTheWholePercentDoneAndClampsOutOfRangeFractions) {
  const struct {
    double fraction;
    std::string line;
  } cases[] = {
      {0.0, "fight:   0% 0.0 of 120 s"}, {0.456, "fight:  45% 0.0 of 120 s"}, {0.999, "fight:  99% 0.0 of 120 s"},
      {1.0, "fight: 100% 0.0 of 120 s"}, {1.7, "fight: 100% 0.0 of 120 s"},  {-2, "fight:   0% 0.0 of 120 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::Progress::Line("fight", c.fraction, "0.0 of 120 s"), c.line) << c.fraction;
  // NaN fails every ordered comparison, so a plain clamp could let it through; it has to read as
  // 0%. An empty detail leaves no trailing space.
  EXPECT_EQ(cli::Progress::Line("fight", std::nan(""), ""), "fight:   0%");
}

}  // namespace
