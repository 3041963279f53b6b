/*
 * Prepares the services for a run and gathers their counts into one snapshot. Configuration goes
 * step by step and stops at the first failure, leaving what earlier steps loaded in place. A
 * separate call puts the service components on one object that outlives scene changes.
 */
#include "services/ServiceSetup.h"

#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "services/AdNetwork.h"
#include "services/AnalyticsDelivery.h"
#include "services/CoroutineHelper.h"
#include "services/LevelManager.h"
#include "services/MoxaloSdk.h"
#include "services/ServiceSettings.h"
#include "services/SettingsFile.h"
#include "services/StoreReviewService.h"

namespace services {

bool ConfigureServices(const ServiceOptions& options, std::string* error) {
  // The game's own service asset first: a broken one is as much a bad file.
  if (!CheckServiceSettings(error)) return false;
  if (!options.settingsFile.empty()) {
    // Only Stored passes, so an unreadable and a refused document both end the set-up.
    if (LoadSettingsFileStrict(options.settingsFile, error) != SettingsLoad::Stored) return false;
  }
  if (!options.adsFile.empty()) {
    if (!LoadAdNetworkConfigFile(options.adsFile, error)) return false;
  }
  if (!options.analyticsFile.empty()) {
    if (!OpenAnalyticsFile(options.analyticsFile, error)) return false;
  }
  if (error) error->clear();
  return true;
}

GameObject* EnsureServiceObject(Scene& scene) {
  // An existing level manager marks the set-up as done, so a repeated call returns its object and
  // creates nothing.
  if (StudioBrisko::LevelManager::Instance) return StudioBrisko::LevelManager::Instance->gameObject();
  GameObject* o = scene.CreateObject("GameServices");
  scene.DontDestroyOnLoad(o);
  // The SDK and the helper may already live on another object, so each is added only when it has
  // no instance.
  if (!MoxaloSdk::Instance()) o->AddComponent<MoxaloSdk>();
  o->AddComponent<StudioBrisko::LevelManager>();
  if (!StudioBrisko::CoroutineHelper::Instance) o->AddComponent<StudioBrisko::CoroutineHelper>();
  return o;
}

ServiceCounters SnapshotCounters() {
  ServiceCounters c;
  c.analyticsEvents = DeliveredEventCount();
  c.attributionEvents = DeliveredAttributionCount();
  c.interstitialsShown = GetAdNetworkStats().interstitialsShown;
  c.rewardedShown = GetAdNetworkStats().rewardedShown;
  c.reviewFlowsShown = ReviewServiceClient::FlowsShown();
  return c;
}

}  // namespace services
