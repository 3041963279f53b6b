/*
 * Follows analytics events from the calling code to their destination. Params gathers typed values
 * under a limit for each kind, Moxalo turns a call into a record, and the installed sink keeps it
 * in memory or writes it as a line of JSON. Delivery needs two process-wide pieces, an active
 * MoxaloClient and a sink, so tests that set them put them back to null at the end. The memory
 * sink serves to compare record fields, the real file to check the written lines.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ServiceTestSupport.h"
#include "services/AnalyticsDelivery.h"
#include "services/Moxalo.h"
#include "services/Params.h"

namespace {

using servicetest::MemorySink;
using servicetest::ServiceLogCapture;
using services::LogLevel;

TEST(ParamsTest, EachKindHoldsAtMostFour) {
  ServiceLogCapture log;
  Params p = Params::New();
  p.Set("a", 1).Set("b", 2).Set("c", 3).Set("d", 4);
  // The int map is full after four keys, so the fifth is refused and logged while the earlier
  // entries stay.
  p.Set("e", 5);
  EXPECT_EQ(p.intVals.size(), 4u);
  EXPECT_EQ(p.intVals.count("e"), 0u);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  // With four entries the count test comes first: even a known key is not replaced.
  p.Set("a", 100);
  EXPECT_EQ(p.intVals["a"], 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  // The kinds are counted separately.
  p.Set("s1", "x").Set("s2", std::string("y")).Set("x", 0.5);
  // Two strings and one double fit their own limits although the int map is full, so the error
  // count below stays at 2.
  EXPECT_EQ(p.stringVals.size(), 2u);
  EXPECT_EQ(p.doubleVals.size(), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST(ParamsTest, ReplacesBelowTheLimitAndLogsTheStringMessage) {
  ServiceLogCapture log;
  Params p;
  // With one entry the map is below its limit, so the second Set replaces the text instead of
  // being refused.
  p.Set("k", "one").Set("k", "two");
  EXPECT_EQ(p.stringVals.size(), 1u);
  EXPECT_EQ(p.stringVals["k"], "two");
  // k, b, c and d take the four places; e is the one refused entry and gives the single log line
  // checked next.
  p.Set("b", "b").Set("c", "c").Set("d", "d").Set("e", "e");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text, "You cannot set more than 4 string values for event parameters.");
  EXPECT_EQ(log.lines[0].level, LogLevel::Error);
  // Five doubles from 0 to 6 are offered and the last is refused. This stands after the log
  // checks, which expect exactly one line.
  for (int i = 0; i < 5; ++i) p.Set("d" + std::to_string(i), i * 1.5);
  EXPECT_EQ(p.doubleVals.size(), 4u);
  EXPECT_EQ(p.CustomString("free").customData, "free");
}

// Installs a new memory sink for each test but leaves the client inactive, so that each test
// decides whether the SDK counts as set up.
class MoxaloTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sink = std::make_shared<MemorySink>();
    services::SetAnalyticsSink(sink);
  }
  void TearDown() override {
    // The active pointer refers to the client member, which dies with the fixture, so it must be
    // cleared here.
    services::MoxaloClient::SetActive(nullptr);
    services::SetAnalyticsSink(nullptr);
  }
  std::shared_ptr<MemorySink> sink;
  services::MoxaloClient client;
};

TEST_F(MoxaloTest, WithoutTheSdkEventsAreDroppedWithAWarning) {
  ServiceLogCapture log;
  // The count runs on across tests in the process, so it is compared with its earlier value and
  // not with zero.
  int64_t before = services::DeliveredEventCount();
  Moxalo::LevelStarted(1);
  Moxalo::Event("rw_special", 2, Params::New().Set("special_index", 1));
  Moxalo::Transaction("coins", 2, 10, 110, "shop");
  EXPECT_TRUE(sink->records.empty());
  EXPECT_EQ(services::DeliveredEventCount(), before);
  // One warning for each dropped call: the level start, the custom event and the transaction.
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);
  EXPECT_TRUE(log.Contains("not set up"));
  EXPECT_TRUE(log.Contains("\"rw_special\""));
}

TEST_F(MoxaloTest, EventsReachTheSinkWithLevelAndParameters) {
  services::MoxaloClient::SetActive(&client);
  Moxalo::LevelStarted(3);
  EXPECT_EQ(client.currentLevel, 3);
  Moxalo::LevelCompleted(3, Params::New().Set("boss_level_completed", "Oni"));
  Moxalo::LevelFailed(4);
  EXPECT_EQ(client.currentLevel, 3) << "only level_started moves the monitored level";
  Moxalo::Event("skin_purchased", 4, Params::New().Set("skin_index", 2).Set("remaining_money", 50));
  Moxalo::Transaction("coins", 4, -200, 50, "skin_shop");
  ASSERT_EQ(sink->records.size(), 5u);
  // Records stand in call order, so indexes 0 to 4 match the five calls above.
  const auto& r = sink->records;
  EXPECT_EQ(r[0].event, "level_started");
  EXPECT_EQ(r[1].event, "level_completed");
  EXPECT_EQ(r[1].params.stringVals.at("boss_level_completed"), "Oni");
  EXPECT_EQ(r[2].event, "level_failed");
  EXPECT_EQ(r[2].level, 4);
  EXPECT_EQ(r[3].params.intVals.at("remaining_money"), 50);
  EXPECT_FALSE(r[3].transaction);
  EXPECT_TRUE(r[4].transaction);
  EXPECT_EQ(r[4].amount, -200);
  EXPECT_EQ(r[4].finalAmount, 50);
  EXPECT_EQ(r[4].source, "skin_shop");
}

// Parses each line by itself, in file order. The JSON parser throws on text that is not JSON, so a
// stray or half-written line fails the calling test.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(AnalyticsFileTest, OneFlushedJsonObjectPerEvent) {
  // Own name per process: other checkouts on the machine run this suite too.
  std::string path =
      (std::filesystem::temp_directory_path() / ("ragbrawl_analytics_test-" + std::to_string(::getpid()) + ".jsonl"))
          .string();
  {
    // The old line is not JSON: if opening the file kept it, ReadLines would throw. The inner
    // scope closes this stream before the path is opened again.
    std::ofstream stale(path);
    stale << "left over from an earlier run\n";
  }
  std::string error;
  ASSERT_TRUE(services::OpenAnalyticsFile(path, &error)) << error;
  services::MoxaloClient client;
  services::MoxaloClient::SetActive(&client);
  Moxalo::Event("rw_vip", 7, Params::New().Set("char_index", "2").Set("char_name", "Ken").Set("ratio", 0.25));
  // Readable before anything is closed: each event is flushed as it goes.
  auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["event"], "rw_vip");
  EXPECT_EQ(lines[0]["level"], 7);
  EXPECT_EQ(lines[0]["params"]["char_name"], "Ken");
  EXPECT_EQ(lines[0]["params"]["ratio"], 0.25);
  EXPECT_TRUE(lines[0]["real_time"].is_number());
  // The amount belongs to transactions, such as the gems line below, and must be absent from a
  // plain event.
  EXPECT_FALSE(lines[0].contains("amount"));

  Moxalo::Transaction("gems", 7, 5, 105, "reward");
  Moxalo::LevelStarted(8);
  services::DeliverAttribution("a1b2c3");
  lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1]["event"], "gems");
  EXPECT_EQ(lines[1]["amount"], 5);
  EXPECT_EQ(lines[1]["final_amount"], 105);
  EXPECT_EQ(lines[1]["source"], "reward");
  EXPECT_TRUE(lines[1]["params"].empty());
  EXPECT_EQ(lines[2]["event"], "level_started");
  EXPECT_EQ(lines[3]["attribution"], "a1b2c3");
  EXPECT_TRUE(lines[3]["real_time"].is_number());

  // The client is a local variable and must be deactivated before it goes out of scope; the sink
  // is released before its file is removed.
  services::MoxaloClient::SetActive(nullptr);
  services::SetAnalyticsSink(nullptr);
  std::filesystem::remove(path);
}

TEST(AnalyticsFileTest, UnwritablePathIsReportedWithFileAndReason) {
  std::string error;
  EXPECT_FALSE(services::OpenAnalyticsFile("/nonexistent-dir/x/analytics.jsonl", &error));
  EXPECT_NE(error.find("/nonexistent-dir/x/analytics.jsonl"), std::string::npos);
  // A failed open must leave no sink installed. The check relies on earlier tests having set
  // theirs back to null.
  EXPECT_EQ(services::GetAnalyticsSink(), nullptr);
}

TEST(AnalyticsFileTest, KeysSharedByTwoKindsAreKept) {
  services::AnalyticsRecord r;
  r.event = "e";
  // The two kinds live in separate maps but share one JSON object when written. The string keeps
  // the plain key, and the int moves to "x:int" so that neither overwrites the other.
  r.params.Set("x", "s").Set("x", 1);
  auto j = nlohmann::json::parse(services::JsonLinesAnalyticsFile::FormatRecord(r));
  EXPECT_EQ(j["params"]["x"], "s");
  EXPECT_EQ(j["params"]["x:int"], 1);
}

}  // namespace
