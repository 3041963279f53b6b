/*
 * Hands each message to the innermost capture on the calling thread or, when there is none,
 * through the minimum-level filter to the installed sink, with stderr as the fallback. Info,
 * Warning and Error all go through Write. The sink and the level belong to the process, while the
 * capture pointer belongs to the thread; LogCapture objects form a stack through it, so they must
 * be destroyed on the thread that made them, last one first.
 */
#include "engine/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "engine/GameObject.h"

namespace rb {

namespace {
// One log for the process: engines on several threads write to it one message
// at a time (recursive: a sink may log).
std::recursive_mutex& SinkMutex() {
  static std::recursive_mutex m;
  return m;
}
// Built on first use, so logging works even during static initialisation. Hold SinkMutex while
// touching the returned sink.
Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}
std::atomic<LogLevel>& CurrentMinimum() {
  static std::atomic<LogLevel> level{LogLevel::Info};
  return level;
}
// The innermost capture of this thread, if any.
thread_local LogCapture* t_capture = nullptr;

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message, const GameObject* context) {
  // Checked before the level, so a capture receives Info lines even when the minimum is Error. No
  // lock is needed because the capture is reached only through this thread's pointer.
  if (LogCapture* capture = t_capture) {
    capture->entries_.push_back({level, std::string(message), context ? context->name : std::string()});
    return;
  }
  if (static_cast<int>(level) < static_cast<int>(CurrentMinimum().load())) return;
  LogEntry entry{level, std::string(message), context ? context->name : std::string()};
  std::lock_guard<std::recursive_mutex> lock(SinkMutex());
  if (CurrentSink()) {
    // Runs with the lock held, so SetSink on another thread waits until this call has returned.
    CurrentSink()(entry);
    return;
  }
  if (entry.context.empty()) {
    std::fprintf(stderr, "[%s] %s\n", LevelName(level), entry.message.c_str());
  } else {
    std::fprintf(stderr, "[%s] %s (%s)\n", LevelName(level), entry.message.c_str(), entry.context.c_str());
  }
}

void Log::Info(std::string_view m, const GameObject* c) { Write(LogLevel::Info, m, c); }
void Log::Warning(std::string_view m, const GameObject* c) { Write(LogLevel::Warning, m, c); }
void Log::Error(std::string_view m, const GameObject* c) { Write(LogLevel::Error, m, c); }
void Log::SetMinimumLevel(LogLevel level) { CurrentMinimum() = level; }
LogLevel Log::MinimumLevel() { return CurrentMinimum(); }

Log::Sink Log::SetSink(Sink sink) {
  std::lock_guard<std::recursive_mutex> lock(SinkMutex());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

LogCapture::LogCapture() : outer_(t_capture) { t_capture = this; }

// Puts the enclosing capture back, or null when this was the outermost.
LogCapture::~LogCapture() { t_capture = outer_; }

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (const auto& e : entries_)
    if (e.level == level && e.message.find(text) != std::string::npos) return true;
  return false;
}

int LogCapture::Count(std::string_view text) const {
  int n = 0;
  for (const auto& e : entries_)
    if (e.message.find(text) != std::string::npos) ++n;
  return n;
}

std::vector<std::string> LogCapture::Messages() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.message);
  return out;
}

}  // namespace rb
