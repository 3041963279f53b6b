#pragma once
// One command-line behaviour for every `ragbrawl` command.
//
//   int RunFooCommand(int argc, char** argv) {        // argv[0] is "foo"
//     std::string level = "assets/levels/arena.json";
//     double seconds = 120;
//     uint64_t seed = 0;
//     bool json = false;
//     cli::CommandLine cl("foo", kUsage);             // kUsage: the text --help prints
//     cl.Text("--level", level)
//         .Real("--seconds", seconds, cli::Above(0), 86400)
//         .Integer("--seed", seed)                    // range defaults to the type's
//         .Flag("--json", json);
//     if (auto exit = cl.Parse(argc, argv)) return *exit;
//     ...
//     if (broken) return cl.Fail("level.json: no fighter");   // one line, exit code 2
//   }
//
// What every command then does alike:
// - `--help` / `-h` print the usage on stdout and `--version` the version; exit 0.
// - `--option=value` is accepted wherever `--option value` is.
// - Every error is one line on stderr, `ragbrawl <command>: <reason>`, exit code 2.
// - Numbers are checked whole (no trailing text, finite, in range, integers
//   within their type: a seed beyond 64 bits is refused rather than saturated),
//   and the message says what is wrong and the bound that was crossed.
// - A repeated option keeps its last value; `--` ends the options.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cli {

// The program's version, as `--version` prints it.
const char* Version();

// Prints "ragbrawl <command>: <reason>" on stderr and returns 2, the exit code of
// bad usage and bad files.
int Fail(std::string_view command, std::string_view reason);

// A lower bound that the value must exceed rather than reach (`--seconds 0` is refused).
struct Above {
  double bound;
};

// The checks shared by the parser and by commands that read numbers elsewhere
// (subcommand arguments, fields of files). Each returns an error message naming
// `what`, or nothing when `text` is good, and stores the value in `out`.
std::optional<std::string> ParseInteger(std::string_view what, std::string_view text, long double min, long double max,
                                        long double& out);
std::optional<std::string> ParseReal(std::string_view what, std::string_view text, double min, bool minExclusive,
                                     double max, double& out);

// A command made of subcommands (`config get|list`): dispatches on argv[1], the
// subcommand then seeing itself as argv[0]. `--help`, `-h` and `--version` before
// any subcommand print the command's usage or the version; a missing or unknown
// subcommand is an error. Returns the exit code.
struct Subcommand {
  std::string name;
  std::function<int(int argc, char** argv)> run;
};
int RunSubcommand(const std::string& command, const std::string& usage, int argc, char** argv,
                  const std::vector<Subcommand>& subcommands);

class CommandLine {
 public:
  CommandLine(std::string command, std::string usage);

  // The name used in messages ("fight", "gestures detect").
  const std::string& command() const { return command_; }
  const std::string& usage() const { return usage_; }

  // `--name` alone sets `out` to true.
  CommandLine& Flag(std::string name, bool& out);
  // `--name VALUE` stores the text (it must not be empty).
  CommandLine& Text(std::string name, std::string& out);
  CommandLine& Text(std::string name, std::optional<std::string>& out);
  // `--name VALUE` with VALUE one of `choices`.
  CommandLine& Choice(std::string name, std::string& out, std::vector<std::string> choices);
  // `--name N` with N a whole number in [min, max] (default: the whole range of T).
  template <typename T>
  CommandLine& Integer(std::string name, T& out, T min = std::numeric_limits<T>::min(),
                       T max = std::numeric_limits<T>::max()) {
    static_assert(std::is_integral_v<T>);
    return AddInteger(std::move(name), min, max, [&out](std::string_view v) { out = ParseExact<T>(v); });
  }
  template <typename T>
  CommandLine& Integer(std::string name, std::optional<T>& out, T min = std::numeric_limits<T>::min(),
                       T max = std::numeric_limits<T>::max()) {
    static_assert(std::is_integral_v<T>);
    return AddInteger(std::move(name), min, max, [&out](std::string_view v) { out = ParseExact<T>(v); });
  }
  // `--name X` with X a finite number in [min, max] (or (min, max] with Above).
  template <typename R>
  CommandLine& Real(std::string name, R& out, double min, double max) {
    return AddReal(std::move(name), min, false, max, [&out](double v) { out = static_cast<R>(v); });
  }
  template <typename R>
  CommandLine& Real(std::string name, R& out, Above min, double max) {
    return AddReal(std::move(name), min.bound, true, max, [&out](double v) { out = static_cast<R>(v); });
  }
  template <typename R>
  CommandLine& Real(std::string name, std::optional<R>& out, double min, double max) {
    return AddReal(std::move(name), min, false, max, [&out](double v) { out = static_cast<R>(v); });
  }
  template <typename R>
  CommandLine& Real(std::string name, std::optional<R>& out, Above min, double max) {
    return AddReal(std::move(name), min.bound, true, max, [&out](double v) { out = static_cast<R>(v); });
  }
  // Any other value check: `parse` returns an error reason, or nothing.
  CommandLine& Custom(std::string name, std::function<std::optional<std::string>(std::string_view)> parse);

  // The last option added must be given ("--levels N is required").
  CommandLine& Required();
  // The last option added may be given an empty value (`--default ""`).
  CommandLine& AllowEmpty();

  // Arguments that are not options, in order. Without positionals every such
  // argument is an error; with them, the first ones fill them and extra ones
  // are errors.
  CommandLine& Positional(std::string name, std::string& out, bool required = false);

  // Parses argv[1..argc) (argv[0] is the command itself). Returns nothing when
  // the command should run; otherwise the exit code: 0 after --help or --version
  // (printed on stdout), 2 after an error (printed on stderr as one line).
  std::optional<int> Parse(int argc, char** argv);
  std::optional<int> Parse(const std::vector<std::string>& args);

  // Whether the option was on the command line.
  bool Given(std::string_view name) const;

  // One line "ragbrawl <command>: <reason>" on stderr; returns 2.
  int Fail(std::string_view reason) const;

 private:
  struct Option {
    std::string name;
    bool takesValue = false;
    bool required = false;
    bool allowEmpty = false;
    bool given = false;
    std::function<std::optional<std::string>(std::string_view)> apply;
  };
  struct PositionalSlot {
    std::string name;
    std::string* out = nullptr;
    bool required = false;
  };

  CommandLine& Add(std::string name, bool takesValue, std::function<std::optional<std::string>(std::string_view)> apply);
  CommandLine& AddReal(std::string name, double min, bool minExclusive, double max, std::function<void(double)> store);
  // `store` reads the checked literal in the option's own type.
  CommandLine& AddInteger(std::string name, long double min, long double max,
                          std::function<void(std::string_view)> store);
  Option* Find(std::string_view name);

  // The value of a checked integer literal, read in its own type so no precision
  // is lost on the way (64-bit seeds do not fit a double).
  template <typename T>
  static T ParseExact(std::string_view v) {
    if constexpr (std::is_signed_v<T>) return static_cast<T>(ParseSigned(v));
    else return static_cast<T>(ParseUnsigned(v));
  }
  static int64_t ParseSigned(std::string_view v);
  static uint64_t ParseUnsigned(std::string_view v);

  std::string command_;
  std::string usage_;
  std::vector<Option> options_;
  std::vector<PositionalSlot> positionals_;
};

}  // namespace cli
