/*
 * Turns a command's arguments into values in the caller's own variables. Methods such as Flag,
 * Text and AddReal append an entry to one option list, with a closure that checks a text and
 * stores the result through a reference; Parse then walks the arguments, finds the matching entry
 * and runs its closure. Options have to be added before Parse, and the variables behind them must
 * still exist when it runs. RunSubcommand sits in front of this: it picks a subcommand by name and
 * hands it the remaining arguments.
 */
#include "app/cli/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifndef RAGBRAWL_VERSION
// Used only when the build does not define the version itself.
#define RAGBRAWL_VERSION "0.0.0"
#endif

namespace cli {

namespace {

// Whole bounds print as plain integers and others with up to ten significant digits: 86400 gives
// "86400", 0.5 gives "0.5". Non-negative values take the unsigned path so that bounds above the
// int64_t maximum can be shown.
std::string FormatBound(long double v) {
  char buffer[64];
  if (v == std::floor(v) && std::fabs(v) < 1.9e19L) {
    if (v < 0) std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
    else std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(v));
  } else {
    std::snprintf(buffer, sizeof buffer, "%.10Lg", v);
  }
  return buffer;
}

// The whole text reads as a floating-point number (strtod, no trailing text).
bool ReadsAsReal(std::string_view text, double& out) {
  // strtod needs a terminating null, which a string_view does not promise, hence the copy. It
  // would also skip leading spaces, so those are refused first, and an empty text would otherwise
  // pass the end check below.
  const std::string s(text);
  // Hexadecimal is strtod's, not a user's, idea of a number.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])) || s.find_first_of("xX") != std::string::npos)
    return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // "12abc" stops at the 'a' and is refused. "inf" and "nan" do pass, so callers test isfinite
  // themselves.
  return end == s.c_str() + s.size();
}

std::string Quote(std::string_view what, std::string_view text) { return std::string(what) + " " + std::string(text); }

}  // namespace

const char* Version() { return RAGBRAWL_VERSION; }

int Fail(std::string_view command, std::string_view reason) {
  // Flushing first keeps output already written ahead of the error line when both streams reach
  // the same terminal.
  std::cout.flush();
  std::cerr << "ragbrawl " << command << ": " << reason << std::endl;
  return 2;
}

// A minus sign selects int64_t and anything else uint64_t, so together they cover both 64-bit
// ranges. `out` is written before the range checks and may therefore change even when an error is
// returned.
std::optional<std::string> ParseInteger(std::string_view what, std::string_view text, long double min, long double max,
                                        long double& out) {
  if (text.empty()) return std::string(what) + " needs a value";
  std::string_view digits = text;
  // from_chars does not accept a leading plus sign.
  if (digits.front() == '+') digits.remove_prefix(1);
  const bool negative = !digits.empty() && digits.front() == '-';
  std::from_chars_result r{};
  if (negative) {
    int64_t v = 0;
    r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    out = static_cast<long double>(v);
  } else {
    uint64_t v = 0;
    r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    out = static_cast<long double>(v);
  }
  // On overflow from_chars still moves past all the digits, so `whole` separates a number that is
  // merely too long from one with trailing text.
  const bool whole = r.ptr == digits.data() + digits.size() && !digits.empty() && digits.front() != '+';
  if (r.ec == std::errc::result_out_of_range && whole) {
    // Too many digits for 64 bits: say which side it fell off.
    if (negative) return Quote(what, text) + " is below the minimum of " + FormatBound(min);
    return Quote(what, text) + " is above the limit of " + FormatBound(max);
  }
  if (r.ec != std::errc() || !whole) {
    // A second reading as a real number only picks the message: "2.5" and "1e3" are "not a whole
    // number", "abc" is "not a number".
    double real = 0;
    if (ReadsAsReal(text, real) && std::isfinite(real)) return Quote(what, text) + " is not a whole number";
    return Quote(what, text) + " is not a number";
  }
  if (out < min) return Quote(what, text) + " is below the minimum of " + FormatBound(min);
  if (out > max) return Quote(what, text) + " is above the limit of " + FormatBound(max);
  return std::nullopt;
}

std::optional<std::string> ParseReal(std::string_view what, std::string_view text, double min, bool minExclusive,
                                     double max, double& out) {
  if (text.empty()) return std::string(what) + " needs a value";
  if (!ReadsAsReal(text, out)) return Quote(what, text) + " is not a number";
  // This has to come before the bounds: NaN compares false with everything and would slip past the
  // inclusive checks below.
  if (!std::isfinite(out)) return Quote(what, text) + " is not a finite number";
  if (minExclusive && !(out > min)) return Quote(what, text) + " is too small: it must be above " + FormatBound(min);
  if (!minExclusive && out < min) return Quote(what, text) + " is below the minimum of " + FormatBound(min);
  if (out > max) return Quote(what, text) + " is above the limit of " + FormatBound(max);
  return std::nullopt;
}

// Parse prints the usage without adding a line end, so one is ensured here.
CommandLine::CommandLine(std::string command, std::string usage) : command_(std::move(command)), usage_(std::move(usage)) {
  if (!usage_.empty() && usage_.back() != '\n') usage_ += '\n';
}

// Appending at the back is what lets Required and AllowEmpty find the option they modify. Names
// are not checked for duplicates; Find returns the first match.
CommandLine& CommandLine::Add(std::string name, bool takesValue,
                              std::function<std::optional<std::string>(std::string_view)> apply) {
  Option o;
  o.name = std::move(name);
  o.takesValue = takesValue;
  o.apply = std::move(apply);
  options_.push_back(std::move(o));
  return *this;
}

CommandLine& CommandLine::Flag(std::string name, bool& out) {
  return Add(std::move(name), false, [&out](std::string_view) -> std::optional<std::string> {
    out = true;
    return std::nullopt;
  });
}

CommandLine& CommandLine::Text(std::string name, std::string& out) {
  return Add(std::move(name), true, [&out](std::string_view v) -> std::optional<std::string> {
    out = std::string(v);
    return std::nullopt;
  });
}

CommandLine& CommandLine::Text(std::string name, std::optional<std::string>& out) {
  return Add(std::move(name), true, [&out](std::string_view v) -> std::optional<std::string> {
    out = std::string(v);
    return std::nullopt;
  });
}

CommandLine& CommandLine::Choice(std::string name, std::string& out, std::vector<std::string> choices) {
  // The name is moved into the option entry, so the closure keeps its own copy for messages.
  const std::string label = name;
  return Add(std::move(name), true, [&out, label, choices = std::move(choices)](std::string_view v) -> std::optional<std::string> {
    for (const auto& c : choices)
      if (v == c) {
        out = c;
        return std::nullopt;
      }
    // Choices a, b and c read "a, b or c"; a single choice stands alone.
    std::string list;
    for (std::size_t i = 0; i < choices.size(); ++i)
      list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    return label + " must be " + list + ", got '" + std::string(v) + "'";
  });
}

CommandLine& CommandLine::AddReal(std::string name, double min, bool minExclusive, double max,
                                  std::function<void(double)> store) {
  const std::string label = name;
  return Add(std::move(name), true,
             [label, min, minExclusive, max, store = std::move(store)](std::string_view v) -> std::optional<std::string> {
               double value = 0;
               // Returning before `store` leaves the caller's variable at its earlier value when
               // the text is refused.
               if (auto e = ParseReal(label, v, min, minExclusive, max, value)) return e;
               store(value);
               return std::nullopt;
             });
}

CommandLine& CommandLine::AddInteger(std::string name, long double min, long double max,
                                     std::function<void(std::string_view)> store) {
  const std::string label = name;
  return Add(std::move(name), true, [label, min, max, store = std::move(store)](std::string_view v) -> std::optional<std::string> {
    long double value = 0;
    if (auto e = ParseInteger(label, v, min, max, value)) return e;
    // The text is passed on instead of `value`, which serves only for the range check. Where long
    // double is no wider than double, 9007199254740993 would come back as 9007199254740992.
    store(v);
    return std::nullopt;
  });
}

CommandLine& CommandLine::Custom(std::string name, std::function<std::optional<std::string>(std::string_view)> parse) {
  return Add(std::move(name), true, std::move(parse));
}

// Does nothing when no option has been added. Positionals are unaffected, as they carry their own
// required flag.
CommandLine& CommandLine::Required() {
  if (!options_.empty()) options_.back().required = true;
  return *this;
}

CommandLine& CommandLine::AllowEmpty() {
  if (!options_.empty()) options_.back().allowEmpty = true;
  return *this;
}

CommandLine& CommandLine::Positional(std::string name, std::string& out, bool required) {
  positionals_.push_back({std::move(name), &out, required});
  return *this;
}

CommandLine::Option* CommandLine::Find(std::string_view name) {
  for (auto& o : options_)
    if (o.name == name) return &o;
  return nullptr;
}

bool CommandLine::Given(std::string_view name) const {
  for (const auto& o : options_)
    if (o.name == name) return o.given;
  return false;
}

int CommandLine::Fail(std::string_view reason) const { return cli::Fail(command_, reason); }

// Reports no errors: from_chars leaves 0 in `out` on failure, so the text must have passed
// ParseInteger first. The plus sign is stripped here just as it is there.
int64_t CommandLine::ParseSigned(std::string_view v) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  int64_t out = 0;
  std::from_chars(v.data(), v.data() + v.size(), out);
  return out;
}

uint64_t CommandLine::ParseUnsigned(std::string_view v) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  uint64_t out = 0;
  std::from_chars(v.data(), v.data() + v.size(), out);
  return out;
}

std::optional<int> CommandLine::Parse(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Parse(args);
}

std::optional<int> CommandLine::Parse(const std::vector<std::string>& args) {
  // Only the given marks are reset. A second Parse starts from whatever values the first one
  // stored.
  for (auto& o : options_) o.given = false;
  std::size_t nextPositional = 0;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as a positional, and so does everything after "--". A bare "-5" is taken
    // for an option unless it follows "--" or serves as an option's value.
    const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
    if (!looksLikeOption) {
      if (nextPositional >= positionals_.size()) {
        if (positionals_.empty()) return Fail("unexpected argument '" + arg + "' (see 'ragbrawl " + command_ + " --help')");
        return Fail("unexpected extra argument '" + arg + "'");
      }
      *positionals_[nextPositional++].out = arg;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns before the required checks, so --help works alone. Arguments are handled left to
    // right, so an error in an earlier one still wins.
    if (arg == "--help" || arg == "-h") {
      std::cout << usage_ << std::flush;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "ragbrawl " << Version() << std::endl;
      return 0;
    }
    // Splits at the first '=' only: "--level=a=b" gives the value "a=b". Without one, eq is npos
    // and substr keeps the whole argument.
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    Option* o = Find(name);
    if (!o) return Fail("unknown option '" + name + "' (see 'ragbrawl " + command_ + " --help')");
    std::string value;
    if (eq != std::string::npos) {
      if (!o->takesValue) return Fail(name + " takes no value");
      value = arg.substr(eq + 1);
    } else if (o->takesValue) {
      if (i + 1 >= args.size()) return Fail(name + " needs a value");
      // The next argument is taken whatever it looks like, which is how "--offset -5" can pass a
      // negative number.
      value = args[++i];
    }
    if (o->takesValue && value.empty() && !o->allowEmpty) return Fail(name + " needs a value");
    // Values are stored as they are met, so a later error leaves the earlier variables already
    // changed.
    if (auto error = o->apply(value)) return Fail(*error);
    o->given = true;
  }
  for (const auto& o : options_)
    if (o.required && !o.given) return Fail(o.name + " is required");
  // Slots fill in order, so those from nextPositional on received nothing.
  for (std::size_t p = nextPositional; p < positionals_.size(); ++p)
    if (positionals_[p].required) return Fail("missing " + positionals_[p].name);
  return std::nullopt;
}

int RunSubcommand(const std::string& command, const std::string& usage, int argc, char** argv,
                  const std::vector<Subcommand>& subcommands) {
  std::string names;
  for (std::size_t i = 0; i < subcommands.size(); ++i)
    names += (i == 0 ? "" : i + 1 == subcommands.size() ? " or " : ", ") + subcommands[i].name;
  const std::string hint = " (see 'ragbrawl " + command + " --help')";
  if (argc < 2) return Fail(command, "missing subcommand: " + names + hint);
  const std::string sub = argv[1];
  // Shifting by one makes the subcommand its own argv[0]: for `config get key` it receives argc 2
  // and "get", "key".
  for (const auto& s : subcommands)
    if (s.name == sub) return s.run(argc - 1, argv + 1);
  if (!sub.empty() && sub[0] == '-') {
    // Only the options every command has are valid before a subcommand.
    CommandLine top(command, usage);
    // With no options registered, this parser answers --help, -h and --version and refuses other
    // options with exit code 2. Only "--" yields no exit code and falls through to the error
    // below.
    if (auto exit = top.Parse(std::vector<std::string>{sub})) return *exit;
  }
  return Fail(command, "unknown subcommand '" + sub + "': expected " + names + hint);
}

}  // namespace cli
