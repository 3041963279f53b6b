// Integer preferences: missing file, corrupt file (defaults, one warning, file
// untouched), atomic replacement.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Prelude.h"

namespace {

// Runs PlayerPrefs against a real file in a directory of the test's own, so both the returned
// values and the bytes on disk can be checked. The fixture points the application's data path
// there and puts the old one back afterwards. Reload makes the next read come from the file
// instead of memory, so it has to follow a change of path or an edit made outside PlayerPrefs.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

class PrefsTest : public ::testing::Test {
 protected:
  // The old path is saved before it is replaced, and leftovers of an earlier run are removed
  // first, so a test starts with no preferences file.
  void SetUp() override {
    dir_ = std::filesystem::path(RAGBRAWL_BINARY_DIR) / "test-data" /
           ("prefs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    saved_ = Application::dataPath();
    Application::SetDataPath(dir_.string());
    PlayerPrefs::Reload();
  }
  void TearDown() override {
    Application::SetDataPath(saved_);
    PlayerPrefs::Reload();
  }
  // The temporary stream is destroyed at the end of its statement, which closes the file before
  // Reload runs.
  void Write(const std::string& text) {
    std::ofstream(PlayerPrefs::FilePath(), std::ios::binary | std::ios::trunc) << text;
    PlayerPrefs::Reload();
  }
  std::filesystem::path dir_;
  std::string saved_;
};

TEST_F(PrefsTest, MissingFileGivesDefaultsAndChangesPersist) {
  LogCapture log;
  EXPECT_EQ(PlayerPrefs::GetInt("hapticToggle", 1), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("hapticToggle"));
  EXPECT_FALSE(std::filesystem::exists(PlayerPrefs::FilePath()));  // reading writes nothing
  PlayerPrefs::SetInt("hapticToggle", 0);
  PlayerPrefs::SetInt("level", 7);
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("hapticToggle", 1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 7);
  PlayerPrefs::DeleteKey("level");
  PlayerPrefs::Reload();
  EXPECT_FALSE(PlayerPrefs::HasKey("level"));
  EXPECT_TRUE(log.entries().empty());
  EXPECT_FALSE(std::filesystem::exists(PlayerPrefs::FilePath() + ".tmp"));
}

TEST_F(PrefsTest, CorruptFileGivesDefaultsOneWarningAndStaysUntouched) {
  const char* corrupt[] = {
      "{\"hapticToggle\": 1,",              // cut short
      "[1, 2, 3]",                           // not an object
      "{\"hapticToggle\": \"on\"}",          // not an integer
      "{\"hapticToggle\": 99999999999}",     // out of range
      "\x01\x02garbage",
  };
  for (const char* text : corrupt) {
    Write(text);
    // The capture starts after the Reload inside Write, so the one warning counted has to come
    // from the reads below; repeated reads must not add another.
    LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetInt("hapticToggle", 1), 1) << text;
    EXPECT_EQ(PlayerPrefs::GetInt("hapticToggle", 1), 1) << text;
    EXPECT_FALSE(PlayerPrefs::HasKey("hapticToggle"));
    int warnings = 0;
    for (const auto& e : log.entries()) warnings += e.level == LogLevel::Warning;
    EXPECT_EQ(warnings, 1) << text;
    EXPECT_EQ(ReadFile(PlayerPrefs::FilePath()), text);
  }
}

TEST_F(PrefsTest, FailedWriteLeavesThePreviousFileWhole) {
  PlayerPrefs::SetInt("hapticToggle", 1);
  const std::string before = ReadFile(PlayerPrefs::FilePath());
  // The temporary file cannot be created: the change is not saved, the old file stays.
  std::filesystem::create_directory(PlayerPrefs::FilePath() + ".tmp");
  {
    LogCapture log;
    PlayerPrefs::SetInt("hapticToggle", 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "preferences"));
  }
  EXPECT_EQ(ReadFile(PlayerPrefs::FilePath()), before);
  std::filesystem::remove(PlayerPrefs::FilePath() + ".tmp");
  // Without this the value could come from memory, where the unsaved 0 may still stand; the file
  // holds 1.
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("hapticToggle"), 1);
}

}  // namespace
