// Where analytics and attribution events end up once the SDK has accepted them.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "services/Params.h"

namespace services {

struct AnalyticsRecord {
  double realTime = 0;  // seconds of real time since start-up
  std::string event;    // event name, or the kind of a transaction
  int32_t level = 0;
  Params params;
  bool transaction = false;
  int64_t amount = 0;
  int64_t finalAmount = 0;
  std::string source;
};

class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void Deliver(const AnalyticsRecord& record) = 0;
  virtual void DeliverAttribution(const std::string& token, double realTime) = 0;
};

// One JSON object per line, flushed after every event so that a run that stops
// early still leaves every delivered event readable.
class JsonLinesAnalyticsFile : public AnalyticsSink {
 public:
  // Creates or empties the file. On failure returns nullptr and sets `error`.
  static std::unique_ptr<JsonLinesAnalyticsFile> Open(const std::string& path, std::string* error);

  void Deliver(const AnalyticsRecord& record) override;
  void DeliverAttribution(const std::string& token, double realTime) override;

  static std::string FormatRecord(const AnalyticsRecord& record);
  static std::string FormatAttribution(const std::string& token, double realTime);

 private:
  void WriteLine(const std::string& line);
  std::string path_;
  std::ofstream out_;
  bool failed_ = false;
};

// The process-wide delivery target; without one, accepted events are counted
// and then discarded.
void SetAnalyticsSink(std::shared_ptr<AnalyticsSink> sink);
AnalyticsSink* GetAnalyticsSink();

// Opens `path` as the JSON-lines target. Returns false and sets `error`
// (file and reason) when it cannot be written.
bool OpenAnalyticsFile(const std::string& path, std::string* error);

// Events and attribution tokens accepted for delivery since start-up.
int64_t DeliveredEventCount();
int64_t DeliveredAttributionCount();

// Called by the SDK once it has accepted an event.
void DeliverAnalytics(const AnalyticsRecord& record);
void DeliverAttribution(const std::string& token);

}  // namespace services
