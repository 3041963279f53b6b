/*
 * Counts accepted analytics and attribution events and forwards them to the current sink, which
 * may be a file of JSON lines. The sink and both counters live in the current engine's context, so
 * each engine has its own. For the file sink, a record is formatted as one line, written and
 * flushed at once, and the first write error stops all later output.
 */
#include "services/AnalyticsDelivery.h"

#include "engine/EngineContext.h"
#include "engine/Prelude.h"

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "services/ServiceLog.h"

namespace services {

namespace {

// Where an engine's analytics go, and how many it delivered.
struct AnalyticsState {
  std::shared_ptr<AnalyticsSink> sink;
  int64_t eventCount = 0;
  int64_t attributionCount = 0;
};
AnalyticsState& State() { return EngineContext::Current().Get<AnalyticsState>(); }
std::shared_ptr<AnalyticsSink>& Sink() { return State().sink; }

}  // namespace

std::unique_ptr<JsonLinesAnalyticsFile> JsonLinesAnalyticsFile::Open(const std::string& path, std::string* error) {
  std::unique_ptr<JsonLinesAnalyticsFile> file(new JsonLinesAnalyticsFile());
  file->path_ = path;
  // Cleared first so that the message below cannot quote an error left by an earlier, unrelated
  // call.
  errno = 0;
  file->out_.open(path, std::ios::out | std::ios::trunc);
  if (!file->out_) {
    if (error) {
      *error = "analytics file " + path + ": cannot be written" + (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
    }
    return nullptr;
  }
  return file;
}

std::string JsonLinesAnalyticsFile::FormatRecord(const AnalyticsRecord& record) {
  nlohmann::ordered_json line;
  line["real_time"] = record.realTime;
  line["event"] = record.event;
  line["level"] = record.level;
  // One flat object; the JSON type tells the kind. The kinds are separate maps,
  // so a key used by two kinds gets the kind appended rather than being lost.
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (const auto& [k, v] : record.params.stringVals) params[k] = v;
  // Strings go in first and keep their plain key. If "score" exists as a string, an int and a
  // double, the object holds "score", "score:int" and "score:double".
  for (const auto& [k, v] : record.params.intVals) params[params.contains(k) ? k + ":int" : k] = v;
  for (const auto& [k, v] : record.params.doubleVals) params[params.contains(k) ? k + ":double" : k] = v;
  line["params"] = params;
  if (!record.params.customData.empty()) line["custom_data"] = record.params.customData;
  if (record.transaction) {
    line["amount"] = record.amount;
    line["final_amount"] = record.finalAmount;
    line["source"] = record.source;
  }
  // An indent of -1 keeps the object on one line, and line breaks inside strings are escaped.
  // Invalid UTF-8 becomes the replacement character; the default handler would throw and lose the
  // event.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string JsonLinesAnalyticsFile::FormatAttribution(const std::string& token, double realTime) {
  nlohmann::ordered_json line;
  line["attribution"] = token;
  line["real_time"] = realTime;
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void JsonLinesAnalyticsFile::Deliver(const AnalyticsRecord& record) { WriteLine(FormatRecord(record)); }

void JsonLinesAnalyticsFile::DeliverAttribution(const std::string& token, double realTime) {
  WriteLine(FormatAttribution(token, realTime));
}

void JsonLinesAnalyticsFile::WriteLine(const std::string& line) {
  // Once set, the flag is not cleared, so a full disk gives one log entry instead of one for each
  // event.
  if (failed_) return;
  out_ << line << '\n';
  // The flush must come before the check: a buffered write can look successful until the data is
  // pushed out.
  out_.flush();
  if (!out_) {
    failed_ = true;
    LogError("analytics file " + path_ + ": write failed; later events are not written");
  }
}

void SetAnalyticsSink(std::shared_ptr<AnalyticsSink> sink) { Sink() = std::move(sink); }

AnalyticsSink* GetAnalyticsSink() { return Sink().get(); }

bool OpenAnalyticsFile(const std::string& path, std::string* error) {
  std::unique_ptr<JsonLinesAnalyticsFile> file = JsonLinesAnalyticsFile::Open(path, error);
  // A failed open returns before the sink is replaced, so the previous one stays in use.
  if (!file) return false;
  SetAnalyticsSink(std::shared_ptr<AnalyticsSink>(std::move(file)));
  return true;
}

int64_t DeliveredEventCount() { return State().eventCount; }
int64_t DeliveredAttributionCount() { return State().attributionCount; }

void DeliverAnalytics(const AnalyticsRecord& record) {
  // Counted before the sink is looked up, so the total includes events that no sink receives.
  ++State().eventCount;
  if (AnalyticsSink* sink = GetAnalyticsSink()) sink->Deliver(record);
}

void DeliverAttribution(const std::string& token) {
  ++State().attributionCount;
  if (AnalyticsSink* sink = GetAnalyticsSink()) sink->DeliverAttribution(token, RealTimeSinceStartup());
}

}  // namespace services
