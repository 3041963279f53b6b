// Diagnostics and clock used by the game-service layer.
//
// Everything here forwards to the engine once it is linked in; tests can hook
// the log to look at what a service wrote without depending on scene set-up.
#pragma once

#include <functional>
#include <string>

namespace services {

enum class LogLevel { Info, Warning, Error };

void LogInfo(const std::string& text);
void LogWarning(const std::string& text);
void LogError(const std::string& text);

// Replaces where service diagnostics go (nullptr restores the default).
using LogHook = std::function<void(LogLevel, const std::string&)>;
void SetLogHook(LogHook hook);

// Seconds of real time since the program started, as the engine counts it.
double RealTimeSinceStartup();

}  // namespace services
