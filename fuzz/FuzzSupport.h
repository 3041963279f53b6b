#pragma once
// Shared set-up of the fuzz targets: quiet logs, the game's types registered
// once, and the input as text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/runner/FightRunner.h"
#include "engine/JsonText.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/ServiceLog.h"

namespace fuzz {

inline void QuietOnce() {
  static const bool done = [] {
    // Every rejected input logs why; a fuzzer makes millions of them.
    Log::SetSink([](const LogEntry&) {});
    services::SetLogHook([](services::LogLevel, const std::string&) {});
    RegisterGameTypes();
    return true;
  }();
  (void)done;
}

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// The input as one JSON document, as the loaders read files; false when it is not one.
inline bool ParseDocument(const uint8_t* data, size_t size, nlohmann::json& doc) {
  QuietOnce();
  JsonTextError error;
  return ParseJsonText(Text(data, size), doc, error);
}

}  // namespace fuzz
