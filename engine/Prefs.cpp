/*
 * Keeps a map of integer preferences per engine context and mirrors it to a JSON file. Each read
 * or change first calls EnsureLoaded, which reads the file once per path; changes then rewrite the
 * whole file through Save. Reading before writing matters, since saving an unloaded map would
 * discard the stored keys.
 */
#include "engine/Prefs.h"
#include "engine/JsonText.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace rb {

namespace {
struct PrefsStore {
  bool loaded = false;
  // The file the values came from and the one Save writes. A difference from the current FilePath
  // triggers a new read.
  std::string path;
  std::map<std::string, int> values;
};
// Each engine reads the file itself: engines side by side never share the map.
PrefsStore& Store() { return EngineContext::Current().Get<PrefsStore>(); }

void EnsureLoaded() {
  PrefsStore& s = Store();
  const std::string path = PlayerPrefs::FilePath();
  if (s.loaded && s.path == path) return;
  // Set before reading, so a missing or unreadable file is not tried again, with another warning,
  // on each access.
  s.loaded = true;
  s.path = path;
  s.values.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // no file yet: defaults
  std::ostringstream os;
  os << in.rdbuf();
  try {
    nlohmann::json j;
    if (JsonTextError e; !ParseJsonText(os.str(), j, e)) throw std::runtime_error(e.Describe());
    if (!j.is_object()) throw std::runtime_error("not an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      // One bad value rejects the whole file: the throw leads to the same handler as a parse
      // error.
      if (!it.value().is_number_integer()) throw std::runtime_error("value of '" + it.key() + "' is not an integer");
      // Out of int range would otherwise wrap to some unrelated value.
      const bool fits = it.value().is_number_unsigned()
                            ? it.value().get<unsigned long long>() <= static_cast<unsigned long long>(INT_MAX)
                            : it.value().get<long long>() >= INT_MIN && it.value().get<long long>() <= INT_MAX;
      // For example, 3000000000 exceeds INT_MAX (2147483647) and is refused.
      if (!fits) throw std::runtime_error("value of '" + it.key() + "' is out of range");
      s.values[it.key()] = it.value().get<int>();
    }
  } catch (const std::exception& e) {
    // Drops the entries read before the failure, so callers never see a partly loaded set.
    s.values.clear();
    Log::Warning("preferences file " + path + " is unreadable (" + e.what() + "); using defaults");
  }
}

void Save() {
  PrefsStore& s = Store();
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : s.values) j[k] = v;
  std::error_code ec;
  const std::filesystem::path target(s.path);
  // The error code is not examined here; if the directory is missing, opening the temporary file
  // fails and that is reported.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // Engines on other threads may save at the same time: one write and rename at a time.
  static std::mutex saving;
  // Engines with the same path also share the temporary file name, so the lock must span both the
  // write and the rename.
  std::lock_guard<std::mutex> lock(saving);
  const std::string tmp = s.path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << "\n";
    // Pushes buffered data out so that a write error, such as a full disk, shows in the stream
    // state tested next. The enclosing block then closes the file before the rename.
    out.flush();
    if (!out) {
      Log::Error("cannot write preferences file " + tmp);
      std::remove(tmp.c_str());
      return;
    }
  }
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    Log::Error("cannot replace preferences file " + s.path + ": " + ec.message());
    std::remove(tmp.c_str());
  }
}
}  // namespace

std::string PlayerPrefs::FilePath() { return Application::dataPath() + "/prefs.json"; }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  EnsureLoaded();
  auto it = Store().values.find(key);
  return it == Store().values.end() ? defaultValue : it->second;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
  EnsureLoaded();
  Store().values[key] = value;
  Save();
}

bool PlayerPrefs::HasKey(const std::string& key) {
  EnsureLoaded();
  return Store().values.count(key) > 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  EnsureLoaded();
  // An absent key changes nothing, so the file is not rewritten.
  if (Store().values.erase(key)) Save();
}

void PlayerPrefs::DeleteAll() {
  EnsureLoaded();
  Store().values.clear();
  Save();
}

// Only lowers the flag; the next EnsureLoaded clears the map and reads the file.
void PlayerPrefs::Reload() { Store().loaded = false; }

}  // namespace rb
