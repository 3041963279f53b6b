#pragma once
// Persistent integer preferences, kept in <data dir>/prefs.json. Every change is
// written at once, atomically (temporary file, then rename), so a crash never
// leaves a half-written file. A missing file gives the defaults; a corrupt one
// gives the defaults and one warning, and stays untouched until the next change.
#include <map>
#include <string>

namespace rb {

class PlayerPrefs {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Forget what was read so the next access reads the file again (after the data
  // directory changed, or in tests).
  static void Reload();
  static std::string FilePath();
};

}  // namespace rb
