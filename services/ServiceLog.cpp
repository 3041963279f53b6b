/*
 * Sends service diagnostics to a replaceable hook or, when none is set, to the engine log, and
 * gives the services a clock that can be read without an engine.
 */
#include "services/ServiceLog.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace services {

namespace {
struct HookSlot {
  LogHook hook;
};
LogHook& Hook() { return EngineContext::Current().Get<HookSlot>().hook; }

void Write(LogLevel level, const std::string& text) {
  // An empty hook is false here, which is why setting nullptr brings back the engine log.
  if (Hook()) {
    Hook()(level, text);
    return;
  }
  switch (level) {
    case LogLevel::Info: Log::Info(text); break;
    case LogLevel::Warning: Log::Warning(text); break;
    case LogLevel::Error: Log::Error(text); break;
  }
}
}  // namespace

void LogInfo(const std::string& text) { Write(LogLevel::Info, text); }
void LogWarning(const std::string& text) { Write(LogLevel::Warning, text); }
void LogError(const std::string& text) { Write(LogLevel::Error, text); }

void SetLogHook(LogHook hook) { Hook() = std::move(hook); }

double RealTimeSinceStartup() { return Engine::Current() ? Time::realtimeAsDouble() : 0.0; }

}  // namespace services
