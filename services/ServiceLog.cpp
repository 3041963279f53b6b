#include "services/ServiceLog.h"

#include <chrono>
#include <iostream>

namespace services {

namespace {
LogHook& Hook() {
  static LogHook hook;
  return hook;
}

void Write(LogLevel level, const std::string& text) {
  if (Hook()) {
    Hook()(level, text);
    return;
  }
  const char* label = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
  std::cerr << label << ": " << text << '\n';
}

const auto g_start = std::chrono::steady_clock::now();
}  // namespace

void LogInfo(const std::string& text) { Write(LogLevel::Info, text); }
void LogWarning(const std::string& text) { Write(LogLevel::Warning, text); }
void LogError(const std::string& text) { Write(LogLevel::Error, text); }

void SetLogHook(LogHook hook) { Hook() = std::move(hook); }

double RealTimeSinceStartup() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

}  // namespace services
