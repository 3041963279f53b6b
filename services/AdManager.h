// Decides when the game shows advertising, by remote rules read at the moment
// of use, and keeps the banner in step with interstitials and rewarded videos.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/GameObject.h"
#include "engine/Prelude.h"
#include "services/AdNetwork.h"

namespace StudioBrisko {

enum class RewardedAdsType { rw_claimx = 0, rw_special = 1, rw_vip = 2, rw_learn_it = 3, rw_secondchance = 4 };

const char* RewardedAdsTypeName(RewardedAdsType type);

class AdManager : public Component, private AdSdkListener {
  RB_COMPONENT(AdManager)

 public:
  static inline EngineInstance<AdManager> Instance;  // per engine

  static void Reflect(TypeBuilder<AdManager>& t);

  AdManager();

  // Editor-set: the screen area shown behind the banner.
  Handle<GameObject> BannerArea;

  // Kept for the scenes; the code never reads them.
  bool SkipOpened = false;
  bool IsInterstitialOnLevelEnd = false;
  bool ShowInterstitialFail = false;

  void ShowInterstitial(bool decreaseLevel);
  bool ShowRewarded(RewardedAdsType type, bool decreaseEventLevel);
  void ShowHideBanner(bool show, bool setShow);
  void forceRefreshBanner(int adId);
  bool IsRewardedReady() const;
  void ShowCrossPromo() {}
  void HideCrossPromo() {}

  // The banner should be open whenever possible (shared by every AdManager of the run).
  static bool bannerWanted();
  static void ResetBannerWanted();  // a fresh process, for tests

  bool mBannerLoaded = false;
  float mLastAdShowedTime = 0;
  int32_t lastInterstitialLevel() const { return _lastInterstitialLevel; }
  RewardedAdsType lastRewardedType() const { return _lastRewardedType; }

  // Takes the banner area of a newly loaded scene (the manager outlives scenes).
  void AdoptBannerArea(GameObject* area);

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focus) override;

 private:
  static bool ShowAds();
  static bool BannerActive();
  void LoadBanner();
  void OnRewardedResult(BKRewardedAdResult result);
  int32_t RewardedEventLevel() const;
  void SetBannerAreaActive(bool active);

  // Notifications of the ad-mediation SDK.
  void OnSdkInitialized(const std::string& adUnit) override;
  void OnInterstitialShown(const std::string& adUnit) override;
  void OnRewardedShown(const std::string& adUnit) override;
  void OnRewardedTapped(const std::string& adUnit) override;
  void OnInterstitialTapped(const std::string& adUnit) override;
  void OnBannerTapped(const std::string& adUnit) override;

  std::vector<std::string> _bannerAdUnits;
  std::vector<std::string> _interstitialAdUnits;
  std::vector<std::string> _rewardedAdUnits;
  std::vector<std::string> _richMediaRewardedAdUnits;
  int32_t _lastInterstitialLevel = 0;
  bool _rewardedLevelDecrease = false;
  RewardedAdsType _lastRewardedType = RewardedAdsType::rw_claimx;
  bool _subscribed = false;
  bool _enabledOnce = false;
};

}  // namespace StudioBrisko
