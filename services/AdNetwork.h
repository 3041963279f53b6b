// The ad-mediation manager and the simulated ad network underneath it.
//
// The network stands in for a real mediation SDK: it initialises, loads ads,
// shows them and raises its notifications in later frames, as the real one
// would. What it answers (ready or not, how a rewarded video ends, banner
// height, taps) comes from a JSON file so that runs can exercise every path.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Prelude.h"
#include "services/AdNetworkSettings.h"
#include "services/StoreReviewService.h"

namespace StudioBrisko {

// Notifications of the ad-mediation SDK, each with the ad unit it concerns.
class AdSdkListener {
 public:
  virtual ~AdSdkListener() = default;
  virtual void OnSdkInitialized(const std::string& /*adUnit*/) {}
  virtual void OnAdLoaded(const std::string& /*adUnit*/, float /*height*/) {}
  virtual void OnInterstitialShown(const std::string& /*adUnit*/) {}
  virtual void OnRewardedShown(const std::string& /*adUnit*/) {}
  virtual void OnRewardedTapped(const std::string& /*adUnit*/) {}
  virtual void OnInterstitialTapped(const std::string& /*adUnit*/) {}
  virtual void OnBannerTapped(const std::string& /*adUnit*/) {}
};

}  // namespace StudioBrisko

namespace services {

void SetAdNetworkConfig(const AdNetworkConfig& config);
const AdNetworkConfig& GetAdNetworkConfig();

// What the network showed since start-up.
struct AdNetworkStats {
  int64_t interstitialsShown = 0;
  int64_t rewardedShown = 0;
  int64_t bannersLoaded = 0;
};
const AdNetworkStats& GetAdNetworkStats();

}  // namespace services

namespace StudioBrisko {

class BKAdvertisementManager : public Component {
  RB_COMPONENT(BKAdvertisementManager)

 public:
  static void Reflect(TypeBuilder<BKAdvertisementManager>& t);

  // The one manager; created on a persistent object of the current scene when
  // first asked for. Existing() never creates one.
  static BKAdvertisementManager* Instance();
  static BKAdvertisementManager* Existing();

  void init(const std::vector<std::string>& rewardedVideoAdUnits, const std::vector<std::string>& bannerAdUnits,
            const std::vector<std::string>& interstitialAdUnits);
  std::function<void(BKRewardedAdResult)> rewardedAdResultCallback;
  // Who set the callback, so that only that client clears it again.
  const void* rewardedAdResultCallbackOwner = nullptr;
  bool isRewardedVideoAvailable() const;
  void showRewardedVideo();
  bool isInterstitialReady() const;
  void showInterstitial();
  void loadBanner();
  void showBanner();
  void hideBanner();

  // The SDK's own operation: reload the banner of this ad unit.
  void ForceRefreshBanner(const std::string& adUnit);

  void Subscribe(AdSdkListener* listener);
  void Unsubscribe(AdSdkListener* listener);

  // State of the simulated network, for tests and traces.
  bool initialised() const { return initialised_; }
  bool bannerLoaded() const { return bannerLoaded_; }
  bool bannerVisible() const { return bannerLoaded_ && bannerShown_; }
  bool playing() const { return playing_; }
  bool showingInterstitial() const { return onScreen_ == OnScreen::Interstitial; }
  bool showingRewarded() const { return onScreen_ == OnScreen::Rewarded; }
  // An ad on screen waits for the player's close (close_by_player).
  bool waitingForClose() const { return static_cast<bool>(closeAction_); }
  // The player's press on the ad: closes an ad that waits for it.
  void OnPointerDown() override;

  // Asks the network to raise a tap on whatever is on screen (the banner when
  // nothing else is), as a player's tap would.
  void SimulateTap();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Pending {
    long long frame;  // delivered in this frame or later
    double realTime;  // ... once this much real time has passed
    std::function<void()> action;
  };
  void Later(std::function<void()> action, double realDelay = 0);
  void Notify(const std::function<void(AdSdkListener&)>& call);
  bool Draw(double chance);
  void LoadInterstitial();
  void LoadRewarded();
  std::string First(const std::vector<std::string>& units) const;

  std::vector<std::string> rewardedUnits_, bannerUnits_, interstitialUnits_;
  std::vector<AdSdkListener*> listeners_;
  std::deque<Pending> pending_;
  std::function<void()> closeAction_;  // what closing the ad on screen does
  std::mt19937_64 random_;
  size_t outcomeIndex_ = 0;
  bool initStarted_ = false;
  bool initialised_ = false;
  bool interstitialLoaded_ = false;
  bool rewardedLoaded_ = false;
  bool bannerLoaded_ = false;
  bool bannerShown_ = false;
  bool playing_ = false;  // an interstitial or rewarded video is on screen
  enum class OnScreen { None, Interstitial, Rewarded } onScreen_ = OnScreen::None;
};

}  // namespace StudioBrisko
