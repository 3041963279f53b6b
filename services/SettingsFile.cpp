/*
 * Reads a settings document from disk and hands its text to RemoteConfig, in a strict and a
 * tolerant form. Both share one reader and differ in what a faulty document does. The strict form
 * looks for problems first and stores nothing if it finds one, while the tolerant form stores
 * directly and reports a partial result.
 */
#include "services/SettingsFile.h"

#include <fstream>
#include <sstream>

#include "services/RemoteConfig.h"
#include "services/ServiceLog.h"

namespace services {

namespace {
bool ReadSettingsText(const std::string& path, std::string& text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "settings file " + path + ": cannot be opened";
    LogError("settings file " + path + ": cannot be opened");
    return false;
  }
  std::ostringstream os;
  os << in.rdbuf();
  if (in.bad()) {
    if (error) *error = "settings file " + path + ": read failed";
    LogError("settings file " + path + ": read failed");
    return false;
  }
  // Assigned last, so `text` is untouched when the file cannot be opened.
  text = os.str();
  return true;
}
}  // namespace

SettingsLoad LoadSettingsFileStrict(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadSettingsText(path, text, error)) return SettingsLoad::Unreadable;
  // This must come before Init, which on a faulty document would leave the part ahead of the fault
  // stored.
  if (const std::string problem = RemoteConfig::DocumentProblem(text); !problem.empty()) {
    if (error) *error = "settings file " + path + ": not a settings document: " + problem;
    return SettingsLoad::Refused;
  }
  RemoteConfig::GetInstance().Init(text);
  return SettingsLoad::Stored;
}

SettingsLoad LoadSettingsFile(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadSettingsText(path, text, error)) return SettingsLoad::Unreadable;
  bool ok = RemoteConfig::GetInstance().Init(text);
  if (!ok) {
    if (error) *error = "settings file " + path + ": faulty document, kept what was stored before the fault";
    LogWarning("settings file " + path + ": faulty document, kept what was stored before the fault");
    return SettingsLoad::Partial;
  }
  return SettingsLoad::Stored;
}

}  // namespace services
