// Shared test entry point: registers every component type the test program links.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Prelude.h"

// A test program may define its own RegisterTestTypes(); this weak default registers nothing.
__attribute__((weak)) void RegisterTestTypes() {}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  RegisterTestTypes();
  // Quiet by default: tests that care capture the log themselves.
  Log::SetMinimumLevel(LogLevel::Warning);
  return RUN_ALL_TESTS();
}
