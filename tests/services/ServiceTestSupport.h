// Helpers shared by the game-service tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "services/AdManager.h"
#include "services/AdNetwork.h"
#include "services/AnalyticsDelivery.h"
#include "services/CoroutineHelper.h"
#include "services/LevelManager.h"
#include "services/MoxaloSdk.h"
#include "services/SceneEvents.h"
#include "services/ServiceSettings.h"
#include "services/StoreReviewService.h"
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

// ---- Scenes with the service components ----

namespace servicetest {

inline services::ServiceSettings TestSettings() {
  services::ServiceSettings s;
  s.bannerAdUnits = {"0123456789abcdef0123456789abcdef"};
  s.interstitialAdUnits = {"fedcba9876543210fedcba9876543210"};
  s.rewardedAdUnits = {"00112233445566778899aabbccddeeff"};
  s.attributionTokens = {{10, "tok010"}, {20, "tok020"}, {30, "tok030"}, {40, "tok040"}, {50, "tok050"}};
  s.storePageUrl = "https://play.google.com/store/apps/details?id=test.game";
  return s;
}

// An engine with the persistent service object of the first scene (analytics
// SDK, level manager, delayed actions), a memory analytics sink and a record of
// state-machine broadcasts. Service state belongs to the engine, so each test
// starts from defaults; the hooks into this fixture are removed before it goes.
class ServiceScene : public ::testing::Test {
 protected:
  void SetUp() override {
    services::SetServiceSettings(TestSettings());
    sink = std::make_shared<MemorySink>();
    services::SetAnalyticsSink(sink);
    services::SetBroadcastHook([this](const std::string& e) { broadcasts.push_back(e); });
    persistent = engine.scene().CreateObject("Services");
    persistent->AddComponent<MoxaloSdk>();
    levels = persistent->AddComponent<StudioBrisko::LevelManager>();
    persistent->AddComponent<StudioBrisko::CoroutineHelper>();
  }
  void TearDown() override {
    services::SetBroadcastHook(nullptr);
    services::SetAnalyticsSink(nullptr);
    services::ResetServiceSettings();
    RemoteConfig::GetInstance().Clear();
  }

  // Runs frames of `frame` seconds until `seconds` more real time has passed.
  void RunSeconds(double seconds, float frame = 0.05f) {
    const double end = Time::realtimeAsDouble() + seconds - 1e-9;
    while (Time::realtimeAsDouble() < end) engine.RunFrame(frame);
  }
  void RunFrames(int n) { engine.RunFrames(n, 0.05f); }

  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& r : sink->records) names.push_back(r.event);
    return names;
  }
  int CountEvent(const std::string& name) const {
    int n = 0;
    for (const auto& r : sink->records) n += r.event == name;
    return n;
  }
  const services::AnalyticsRecord* LastEvent(const std::string& name) const {
    for (auto it = sink->records.rbegin(); it != sink->records.rend(); ++it)
      if (it->event == name) return &*it;
    return nullptr;
  }

  Engine engine;
  std::shared_ptr<MemorySink> sink;
  std::vector<std::string> broadcasts;
  GameObject* persistent = nullptr;
  StudioBrisko::LevelManager* levels = nullptr;
};

}  // namespace servicetest
