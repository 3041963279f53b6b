// `ragbrawl config get|list`: what the remote store holds after loading a
// settings document, and what its typed getters answer for one key. Lets a
// developer check how a remote value will be read before pushing it to players.
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/cli/CommandLine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/RemoteConfig.h"
#include "services/SettingsFile.h"
#include "services/TextParsing.h"

namespace {

constexpr const char* kUsage =
    "usage: ragbrawl config get --settings FILE --key K --type string|int|long|bool|float|double --default D\n"
    "       ragbrawl config list --settings FILE\n"
    "  get   prints what the typed getter answers for K: the stored value read as the type, or\n"
    "        the default when K is missing or its text is not of that type (said on stderr)\n"
    "  list  prints every stored key and its value, one 'key = value' per line\n"
    "        (a key stored without a value prints as 'key (no value)')\n";

constexpr const char* kGetUsage =
    "usage: ragbrawl config get --settings FILE --key K --type string|int|long|bool|float|double --default D\n";
constexpr const char* kListUsage = "usage: ragbrawl config list --settings FILE\n";

template <typename Real>
std::string FormatReal(Real value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "?";
  return std::string(buffer, end);
}

// Loads the document into the store. An unreadable file ends the command; a
// faulty one is reported as a warning and the store keeps what came before the
// fault, as the game itself would.
bool LoadSettings(const cli::CommandLine& cl, const std::string& path) {
  std::string error;
  services::SettingsLoad result;
  {
    LogCapture quiet;  // the reason comes back in `error`; one line is enough
    result = services::LoadSettingsFile(path, &error);
  }
  if (result == services::SettingsLoad::Unreadable) {
    cl.Fail(error);
    return false;
  }
  if (result == services::SettingsLoad::Partial) std::cerr << "ragbrawl " << cl.command() << ": warning: " << error << '\n';
  return true;
}

int RunGet(int argc, char** argv) {
  std::string settings, key, type, def;
  cli::CommandLine cl("config get", kGetUsage);
  cl.Text("--settings", settings)
      .Required()
      .Text("--key", key)
      .Required()
      .Choice("--type", type, {"string", "int", "long", "bool", "float", "double"})
      .Required()
      .Text("--default", def)
      .AllowEmpty()
      .Required();
  if (auto exit = cl.Parse(argc, argv)) return *exit;

  // Check the default before touching the store so that a typo is reported
  // as such rather than silently answered.
  auto badDefault = [&]() { return cl.Fail("--default '" + def + "' is not a valid " + type + " value"); };
  std::optional<int32_t> defInt;
  std::optional<int64_t> defLong;
  std::optional<bool> defBool;
  std::optional<float> defFloat;
  std::optional<double> defDouble;
  if (type == "int" && !(defInt = services::ParseInt32(def))) return badDefault();
  if (type == "long" && !(defLong = services::ParseInt64(def))) return badDefault();
  if (type == "bool" && !(defBool = services::ParseBool(def))) return badDefault();
  if (type == "float" && !(defFloat = services::ParseFloat(def))) return badDefault();
  if (type == "double" && !(defDouble = services::ParseDouble(def))) return badDefault();

  if (!LoadSettings(cl, settings)) return 2;

  const RemoteConfig& store = RemoteConfig::GetInstance();
  // The getter answers the default both for a missing key and for a stored text
  // that is not of the type; the second is usually a mistake in the document.
  const auto stored = store.variables.find(key);
  if (stored != store.variables.end() && stored->second && type != "string") {
    const std::string& text = *stored->second;
    const bool readable = type == "int"    ? services::ParseInt32(text).has_value()
                          : type == "long" ? services::ParseInt64(text).has_value()
                          : type == "bool" ? services::ParseBool(text).has_value()
                          : type == "float" ? services::ParseFloat(text).has_value()
                                            : services::ParseDouble(text).has_value();
    if (!readable)
      std::cerr << "ragbrawl config get: warning: " << key << " holds '" << text << "', which is not a " << type
                << " value; the getter answers the default\n";
  }
  if (type == "string") std::cout << store.Get(key, def) << '\n';
  else if (type == "int") std::cout << store.GetInt(key, *defInt) << '\n';
  else if (type == "long") std::cout << store.GetLong(key, *defLong) << '\n';
  else if (type == "bool") std::cout << (store.GetBool(key, *defBool) ? "true" : "false") << '\n';
  else if (type == "float") std::cout << FormatReal(store.GetFloat(key, *defFloat)) << '\n';
  else std::cout << FormatReal(store.GetDouble(key, *defDouble)) << '\n';
  return 0;
}

int RunList(int argc, char** argv) {
  std::string settings;
  cli::CommandLine cl("config list", kListUsage);
  cl.Text("--settings", settings).Required();
  if (auto exit = cl.Parse(argc, argv)) return *exit;
  if (!LoadSettings(cl, settings)) return 2;
  for (const auto& [key, value] : RemoteConfig::GetInstance().variables) {
    if (value) std::cout << key << " = " << *value << '\n';
    else std::cout << key << " (no value)\n";
  }
  return 0;
}

}  // namespace

int RunConfigCommand(int argc, char** argv) {
  return cli::RunSubcommand("config", kUsage, argc, argv, {{"get", RunGet}, {"list", RunList}});
}
