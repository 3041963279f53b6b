// Helpers shared by the game-service tests.
#pragma once

#include <string>
#include <vector>

#include "services/AnalyticsDelivery.h"
#include "services/RemoteConfig.h"
#include "services/ServiceLog.h"

namespace servicetest {

struct LoggedLine {
  services::LogLevel level;
  std::string text;
};

// Collects what the services log while alive.
class ServiceLogCapture {
 public:
  ServiceLogCapture() {
    services::SetLogHook([this](services::LogLevel level, const std::string& text) { lines.push_back({level, text}); });
  }
  ~ServiceLogCapture() { services::SetLogHook(nullptr); }
  ServiceLogCapture(const ServiceLogCapture&) = delete;
  ServiceLogCapture& operator=(const ServiceLogCapture&) = delete;

  int Count(services::LogLevel level) const {
    int n = 0;
    for (const auto& l : lines) n += l.level == level;
    return n;
  }
  bool Contains(const std::string& part) const {
    for (const auto& l : lines)
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }

  std::vector<LoggedLine> lines;
};

// Records delivered analytics in memory.
class MemorySink : public services::AnalyticsSink {
 public:
  void Deliver(const services::AnalyticsRecord& record) override { records.push_back(record); }
  void DeliverAttribution(const std::string& token, double) override { tokens.push_back(token); }
  std::vector<services::AnalyticsRecord> records;
  std::vector<std::string> tokens;
};

// Stores key/value pairs the way a settings document would.
inline void StoreValues(std::initializer_list<std::pair<std::string, std::string>> pairs) {
  for (const auto& [k, v] : pairs) RemoteConfig::GetInstance().variables[k] = v;
}

}  // namespace servicetest
