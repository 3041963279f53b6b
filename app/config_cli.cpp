// `ragbrawl config get`: prints what the remote store's typed getter answers
// for one key, after loading a settings document. Lets a developer check how a
// remote value will be read before pushing it to players.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "services/RemoteConfig.h"
#include "services/SettingsFile.h"
#include "services/TextParsing.h"

namespace {

constexpr const char* kUsage =
    "usage: ragbrawl config get --settings FILE --key K --type string|int|long|bool|float|double --default D\n";

template <typename Real>
std::string FormatReal(Real value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "?";
  return std::string(buffer, end);
}

int Fail(const std::string& message) {
  std::cerr << "ragbrawl config: " << message << '\n' << kUsage;
  return 2;
}

}  // namespace

int RunConfigCommand(int argc, char** argv) {
  // argv[0] is "config" (or the program name followed by it; both are accepted).
  int i = 0;
  if (i < argc && std::string_view(argv[i]) != "config" && i + 1 < argc && std::string_view(argv[i + 1]) == "config") ++i;
  if (i < argc && std::string_view(argv[i]) == "config") ++i;
  if (i >= argc) return Fail("missing subcommand");
  if (std::string_view(argv[i]) != "get") return Fail(std::string("unknown subcommand \"") + argv[i] + "\"");
  ++i;

  std::optional<std::string> settings, key, type, def;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string>* target = nullptr;
    if (arg == "--settings") target = &settings;
    else if (arg == "--key") target = &key;
    else if (arg == "--type") target = &type;
    else if (arg == "--default") target = &def;
    else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      return Fail("unknown option \"" + std::string(arg) + "\"");
    }
    if (i + 1 >= argc) return Fail("option " + std::string(arg) + " needs a value");
    *target = argv[++i];
  }
  if (!settings) return Fail("--settings is required");
  if (!key) return Fail("--key is required");
  if (!type) return Fail("--type is required");
  if (!def) return Fail("--default is required");

  // Check the default before touching the store so that a typo is reported
  // as such rather than silently answered.
  const std::string& t = *type;
  auto badDefault = [&]() { return Fail("--default \"" + *def + "\" is not a valid " + t + " value"); };
  std::optional<int32_t> defInt;
  std::optional<int64_t> defLong;
  std::optional<bool> defBool;
  std::optional<float> defFloat;
  std::optional<double> defDouble;
  if (t == "string") {
  } else if (t == "int") {
    if (!(defInt = services::ParseInt32(*def))) return badDefault();
  } else if (t == "long") {
    if (!(defLong = services::ParseInt64(*def))) return badDefault();
  } else if (t == "bool") {
    if (!(defBool = services::ParseBool(*def))) return badDefault();
  } else if (t == "float") {
    if (!(defFloat = services::ParseFloat(*def))) return badDefault();
  } else if (t == "double") {
    if (!(defDouble = services::ParseDouble(*def))) return badDefault();
  } else {
    return Fail("unknown --type \"" + t + "\"");
  }

  // A faulty document is logged and the answer comes from what was stored;
  // an unreadable file is logged (file and reason) and ends the command.
  if (services::LoadSettingsFile(*settings) == services::SettingsLoad::Unreadable) return 1;

  const RemoteConfig& store = RemoteConfig::GetInstance();
  if (t == "string") std::cout << store.Get(*key, *def) << '\n';
  else if (t == "int") std::cout << store.GetInt(*key, *defInt) << '\n';
  else if (t == "long") std::cout << store.GetLong(*key, *defLong) << '\n';
  else if (t == "bool") std::cout << (store.GetBool(*key, *defBool) ? "true" : "false") << '\n';
  else if (t == "float") std::cout << FormatReal(store.GetFloat(*key, *defFloat)) << '\n';
  else std::cout << FormatReal(store.GetDouble(*key, *defDouble)) << '\n';
  return 0;
}
