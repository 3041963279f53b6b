// The preferences file, as a crash, a full disk or a person may leave it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Prefs.h"
#include "engine/Prelude.h"
#include "fuzz/FuzzSupport.h"

// Overwrites the preferences file with the input, reloads it and reads from the result, so
// arbitrary bytes reach the loader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietOnce();
  // Runs once per process; the process id keeps parallel fuzzers off each other's file.
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("ragbrawl-fuzz-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    ::setenv("RAGBRAWL_DATA", d.c_str(), 1);
    return d;
  }();
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // `Reload`.
  std::ofstream(PlayerPrefs::FilePath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  PlayerPrefs::Reload();
  (void)PlayerPrefs::GetInt("hapticToggle", 1);
  (void)PlayerPrefs::HasKey("x");
  return 0;
}
