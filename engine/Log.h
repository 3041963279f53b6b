#pragma once
// Diagnostic log: information, warning and error lines with an optional context
// object. Goes to stderr unless a sink is installed (one for the process); a
// LogCapture takes the lines of its own thread (tests, quiet operations).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

class GameObject;

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogEntry {
  LogLevel level = LogLevel::Info;
  std::string message;
  std::string context;  // name of the context object, empty when none
};

class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;

  static void Info(std::string_view message, const GameObject* context = nullptr);
  static void Warning(std::string_view message, const GameObject* context = nullptr);
  static void Error(std::string_view message, const GameObject* context = nullptr);
  static void Write(LogLevel level, std::string_view message, const GameObject* context = nullptr);

  // Lines below this level are dropped before reaching the sink.
  static void SetMinimumLevel(LogLevel level);
  static LogLevel MinimumLevel();
  // Replaces the sink; returns the previous one. An empty sink restores stderr.
  static Sink SetSink(Sink sink);
};

// Captures every log line written on the calling thread while alive (all
// levels); lines of other threads go on to the sink. Captures nest: the
// innermost one gets the lines.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& entries() const { return entries_; }
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  int Count(std::string_view text) const;
  std::vector<std::string> Messages() const;
  void Clear() { entries_.clear(); }

 private:
  friend class Log;
  std::vector<LogEntry> entries_;
  LogCapture* outer_;
};

}  // namespace rb
