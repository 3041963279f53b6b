#include "services/SettingsFile.h"

#include <fstream>
#include <sstream>

#include "services/RemoteConfig.h"
#include "services/ServiceLog.h"

namespace services {

SettingsLoad LoadSettingsFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "settings file " + path + ": cannot be opened";
    LogError("settings file " + path + ": cannot be opened");
    return SettingsLoad::Unreadable;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (error) *error = "settings file " + path + ": read failed";
    LogError("settings file " + path + ": read failed");
    return SettingsLoad::Unreadable;
  }
  bool ok = RemoteConfig::GetInstance().Init(text.str());
  if (!ok) {
    if (error) *error = "settings file " + path + ": faulty document, kept what was stored before the fault";
    LogWarning("settings file " + path + ": faulty document, kept what was stored before the fault");
    return SettingsLoad::Partial;
  }
  return SettingsLoad::Stored;
}

}  // namespace services
