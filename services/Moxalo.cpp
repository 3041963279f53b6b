/*
 * Turns the game's static analytics calls into AnalyticsRecord values and passes them to
 * DeliverAnalytics. Each facade call first asks ClientOrWarn for the published client; with none
 * published, the event ends there with a warning. The client pointer lives in the current engine
 * context, so SetActive has to run in that same context before events are sent.
 */
#include "services/Moxalo.h"

#include "engine/EngineContext.h"
#include "engine/Prelude.h"

#include "services/AnalyticsDelivery.h"
#include "services/ServiceLog.h"

namespace services {

namespace {
struct ActiveClient {
  MoxaloClient* client = nullptr;  // owned by the MoxaloSdk component, which clears it when it goes
};
// Returns a reference so that SetActive can write through it. The slot does not own the client, so
// whoever publishes one must clear it before the client is destroyed.
MoxaloClient*& ActiveSlot() { return EngineContext::Current().Get<ActiveClient>().client; }

MoxaloClient* ClientOrWarn(const std::string& event) {
  if (ActiveSlot()) return ActiveSlot();
  LogWarning("Moxalo is not set up: no MoxaloSdk component in the scene; event \"" + event + "\" dropped");
  return nullptr;
}
}  // namespace

MoxaloClient* MoxaloClient::Active() { return ActiveSlot(); }
void MoxaloClient::SetActive(MoxaloClient* client) { ActiveSlot() = client; }

void MoxaloClient::Submit(const std::string& event, int32_t level, const Params& parameters) {
  AnalyticsRecord record;
  record.realTime = RealTimeSinceStartup();
  record.event = event;
  record.level = level;
  record.params = parameters;
  DeliverAnalytics(record);
}

// Sets the transaction flag, both amounts and the source but leaves params alone; Submit does the
// reverse.
void MoxaloClient::SubmitTransaction(const std::string& type, int32_t level, int64_t amount, int64_t finalAmount,
                                     const std::string& source) {
  AnalyticsRecord record;
  record.realTime = RealTimeSinceStartup();
  record.event = type;
  record.level = level;
  record.transaction = true;
  record.amount = amount;
  record.finalAmount = finalAmount;
  record.source = source;
  DeliverAnalytics(record);
}

}  // namespace services

using services::ClientOrWarn;

void Moxalo::LevelStarted(int32_t level, const Params& parameters) {
  if (auto* client = ClientOrWarn("level_started")) {
    // Stored before Submit, so code that runs during delivery already sees the new level. The
    // other facade calls carry a level of their own and leave this field as it is.
    client->currentLevel = level;
    client->Submit("level_started", level, parameters);
  }
}

void Moxalo::LevelCompleted(int32_t level, const Params& parameters) {
  if (auto* client = ClientOrWarn("level_completed")) client->Submit("level_completed", level, parameters);
}

void Moxalo::LevelFailed(int32_t level, const Params& parameters) {
  if (auto* client = ClientOrWarn("level_failed")) client->Submit("level_failed", level, parameters);
}

void Moxalo::Event(const std::string& type, int32_t level, const Params& parameters) {
  if (auto* client = ClientOrWarn(type)) client->Submit(type, level, parameters);
}

void Moxalo::Transaction(const std::string& type, int32_t level, int64_t amount, int64_t finalAmount,
                         const std::string& source) {
  if (auto* client = ClientOrWarn(type)) client->SubmitTransaction(type, level, amount, finalAmount, source);
}
