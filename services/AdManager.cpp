/*
 * Gates interstitials by remote rules, elapsed time and level, starts rewarded videos on request,
 * and hides the banner while either runs. Awake connects the surviving manager to the mediation
 * manager; the SDK's ready notification then leads to LoadBanner, and later notifications and the
 * rewarded callback report how an ad went. Two banner states are kept apart: the wish, shared per
 * engine, and mBannerLoaded, held by the manager. Temporary hiding leaves the wish alone, so the
 * banner can come back afterwards.
 */
#include "services/AdManager.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/CoroutineHelper.h"
#include "services/LevelManager.h"
#include "services/Moxalo.h"
#include "services/RemoteConfig.h"
#include "services/SceneEvents.h"
#include "services/ServiceSettings.h"

namespace StudioBrisko {


namespace {
// Whether the game wants a banner shown, kept per engine across scene reloads.
struct BannerWish {
  bool wanted = false;
};
// Returns a reference into the engine's own storage, so callers both read the wish and assign to
// it through this function.
bool& BannerWanted() { return EngineContext::Current().Get<BannerWish>().wanted; }
}

const char* RewardedAdsTypeName(RewardedAdsType type) {
  switch (type) {
    case RewardedAdsType::rw_claimx: return "rw_claimx";
    case RewardedAdsType::rw_special: return "rw_special";
    case RewardedAdsType::rw_vip: return "rw_vip";
    case RewardedAdsType::rw_learn_it: return "rw_learn_it";
    case RewardedAdsType::rw_secondchance: return "rw_secondchance";
  }
  // Reached only by a value outside the enumeration, such as a cast integer, because the switch
  // has no default case.
  return "unknown";
}

void AdManager::Reflect(TypeBuilder<AdManager>& t) {
  t.TypeHelp("Shows interstitials, rewarded videos and the banner by the remote ad rules.");
  t.Field("BannerArea", &AdManager::BannerArea).Help("Screen area shown behind the banner.");
  t.Field("SkipOpened", &AdManager::SkipOpened);
  t.Field("IsInterstitialOnLevelEnd", &AdManager::IsInterstitialOnLevelEnd);
  t.Field("ShowInterstitialFail", &AdManager::ShowInterstitialFail);
  t.Property("IsRewardedReady", [](const AdManager& m) { return m.IsRewardedReady(); });
  t.Property("mBannerLoaded", [](const AdManager& m) { return m.mBannerLoaded; });
  t.Method("ShowInterstitial", &AdManager::ShowInterstitial);
  t.Method("forceRefreshBanner", &AdManager::forceRefreshBanner);
  t.Method("ShowCrossPromo", &AdManager::ShowCrossPromo);
  t.Method("HideCrossPromo", &AdManager::HideCrossPromo);
}

AdManager::AdManager() = default;

bool AdManager::bannerWanted() { return BannerWanted(); }
void AdManager::ResetBannerWanted() { BannerWanted() = false; }

// Asked again at each use, so a changed remote value affects the next call. Awake's decision is
// not revisited, though: if this was false then, the manager stays registered as Instance but has
// not subscribed to the mediation manager.
bool AdManager::ShowAds() { return RemoteConfig::GetInstance().GetBool("show_ads", false); }
bool AdManager::BannerActive() { return RemoteConfig::GetInstance().GetBool("is_banner_active", false); }

void AdManager::Awake() {
  // The ad unit lists are fixed for the manager's life.
  const services::ServiceSettings& settings = services::GetServiceSettings();
  // One unit of each format; the rich-media list stays empty.
  if (!settings.bannerAdUnits.empty()) _bannerAdUnits.push_back(settings.bannerAdUnits.front());
  if (!settings.interstitialAdUnits.empty()) _interstitialAdUnits.push_back(settings.interstitialAdUnits.front());
  if (!settings.rewardedAdUnits.empty()) _rewardedAdUnits.push_back(settings.rewardedAdUnits.front());

  if (Instance && Instance != this) {
    // A reloaded scene brings its own copy. The manager made first lives for the
    // whole run (the master switch is read once, the interstitial rules count
    // across levels), so the copy only hands over this scene's banner area.
    Instance->AdoptBannerArea(BannerArea);
    ::Destroy(this);
    return;
  }
  Instance = this;
  ::DontDestroyOnLoad(gameObject());
  if (!ShowAds()) return;
  BKAdvertisementManager* mediation = BKAdvertisementManager::Instance();
  if (!mediation) return;
  // Calling init before the callback and the subscription are in place loses nothing: init only
  // queues its ready notification, which is delivered in a later frame.
  mediation->init(_rewardedAdUnits, _bannerAdUnits, _interstitialAdUnits);
  mediation->rewardedAdResultCallback = [this](BKRewardedAdResult result) { OnRewardedResult(result); };
  mediation->rewardedAdResultCallbackOwner = this;
  mediation->Subscribe(this);
  _subscribed = true;
  // The banner is wanted from the start, but nothing can appear until LoadBanner has set
  // mBannerLoaded.
  BannerWanted() = true;
}

void AdManager::AdoptBannerArea(GameObject* area) {
  BannerArea = area;
  // The new scene's area starts as the scene data has it; it shows exactly when
  // the banner is on screen.
  const BKAdvertisementManager* mediation = BKAdvertisementManager::Existing();
  if (area && mBannerLoaded && mediation) area->SetActive(mediation->bannerVisible());
}

void AdManager::OnEnable() {
  if (Instance != this) return;  // a reloaded scene's copy, on its way out
  // Only the first enable sets the level baseline. Disabling and enabling the manager again must
  // not move it, or the level spacing between interstitials would start over.
  if (_enabledOnce) return;
  _enabledOnce = true;
  // Starts the spacing at the current level. Starting on level 5 stores 4; ShowInterstitial on
  // level 5 then computes 4 - 4 = 0, which an ad_level_interval of 1 rejects, while level 6 gives
  // 5 - 4 = 1 and passes.
  if (ShowAds()) _lastInterstitialLevel = CurrentLevel() - 1;
}

void AdManager::OnDestroy() {
  if (_subscribed) {
    // Existing() is used here so that teardown doesn't create a mediation manager merely to
    // unsubscribe from it.
    if (BKAdvertisementManager* mediation = BKAdvertisementManager::Existing()) {
      mediation->Unsubscribe(this);
      // The callback points at this manager unless a newer one has set its own.
      if (mediation->rewardedAdResultCallbackOwner == this) {
        mediation->rewardedAdResultCallback = nullptr;
        mediation->rewardedAdResultCallbackOwner = nullptr;
      }
    }
    _subscribed = false;
  }
  // A scene copy being destroyed fails this test, so the surviving manager stays registered.
  if (Instance == this) Instance = nullptr;
}

void AdManager::OnSdkInitialized(const std::string&) {
  // Can be raised more than once, since a repeated init on the mediation manager announces
  // readiness again; LoadBanner then simply runs again.
  CoroutineHelper::DelayedAction(this, [this] { LoadBanner(); }, 1.0f, false);
}

void AdManager::LoadBanner() {
  if (!ShowAds()) return;
  if (!BannerActive()) return;
  BKAdvertisementManager* mediation = BKAdvertisementManager::Existing();
  if (!mediation) return;
  mediation->loadBanner();
  // Set when the load is requested, before the network has answered. It has to precede
  // ShowHideBanner, which returns early while it is false; the mediation manager remembers the
  // show request and the banner becomes visible once its load completes.
  mBannerLoaded = true;
  ShowHideBanner(BannerWanted(), true);
}

void AdManager::SetBannerAreaActive(bool active) {
  // The area belongs to a scene; after a reload into a level without one it is gone.
  if (GameObject* area = BannerArea) area->SetActive(active);
}

// With setShow the call changes the lasting wish; without it the banner is shown or hidden only
// for the moment, as around an ad or a loss of focus.
void AdManager::ShowHideBanner(bool show, bool setShow) {
  if (!ShowAds()) return;
  // Recorded before the loaded check, so a wish expressed too early is still honoured when
  // LoadBanner runs.
  if (setShow) BannerWanted() = show;
  if (!mBannerLoaded) return;
  BKAdvertisementManager* mediation = BKAdvertisementManager::Existing();
  // Hiding doesn't ask BannerActive, so a banner already on screen can still be taken down after
  // the remote setting is switched off.
  if (!show) {
    SetBannerAreaActive(false);
    if (mediation) mediation->hideBanner();
    return;
  }
  if (!BannerArea.empty() && BannerActive()) {  // set once, even if its level has gone since
    SetBannerAreaActive(true);
    if (mediation) mediation->showBanner();
  }
}

void AdManager::OnApplicationFocus(bool focus) {
  if (Instance != this) return;
  if (!ShowAds()) return;
  // Losing focus hides the banner without touching the wish, which is what lets the return of
  // focus decide whether to restore it.
  if (!focus) ShowHideBanner(false, false);
  else if (BannerWanted()) ShowHideBanner(true, false);
}

void AdManager::ShowInterstitial(bool decreaseLevel) {
  if (!ShowAds()) return;
  const RemoteConfig& remote = RemoteConfig::GetInstance();
  const int32_t level = CurrentLevel();
  // The start level and the level spacing are compared with the level before the current one, so
  // interstitial_start_level 3 first admits level 4.
  const int32_t l = level - 1;
  if (l < remote.GetInt("interstitial_start_level", 0)) return;
  const float now = Time::realtimeSinceStartup();
  // The gap must be strictly longer than ad_interval. Since mLastAdShowedTime begins at 0, an
  // interval of 30 also blocks the first 30 seconds of real time after start-up.
  if (!(now - mLastAdShowedTime > static_cast<float>(remote.GetInt("ad_interval", 30)))) return;
  BKAdvertisementManager* mediation = BKAdvertisementManager::Existing();
  if (!mediation || !mediation->isInterstitialReady()) return;
  // Widened to 64 bits so that the subtraction cannot overflow.
  if (static_cast<int64_t>(l) - _lastInterstitialLevel < remote.GetInt("ad_level_interval", 1)) return;
  // Stored only after all the checks have passed, so a refused attempt doesn't use up the level
  // spacing.
  _lastInterstitialLevel = l;
  ShowHideBanner(false, false);
  mediation->showInterstitial();
  Moxalo::Event("int_ad_impression", decreaseLevel ? level - 1 : level);
}

void AdManager::OnInterstitialShown(const std::string&) {
  if (!ShowAds()) return;
  // Brings back the banner hidden by ShowInterstitial, if it is still wanted. Passing the wish
  // back with setShow true leaves it unchanged.
  ShowHideBanner(BannerWanted(), true);
  mLastAdShowedTime = Time::realtimeSinceStartup();
}

bool AdManager::ShowRewarded(RewardedAdsType type, bool decreaseEventLevel) {
  if (!ShowAds()) return false;
  // The flag and type are stored before availability is checked, so they describe the latest
  // request even when it returns false. The flag must be in place before the SDK's notifications
  // compute their event level.
  _rewardedLevelDecrease = decreaseEventLevel;
  _lastRewardedType = type;
  BKAdvertisementManager* mediation = BKAdvertisementManager::Existing();
  // A false return means no video was started: the banner stays as it was, and neither a broadcast
  // nor a result callback follows from this call.
  if (!mediation || !mediation->isRewardedVideoAvailable()) return false;
  ShowHideBanner(false, false);
  mediation->showRewardedVideo();
  services::BroadcastToStateMachines("Rewarded_Ad_Showing");
  return true;
}

// Uses the level at the time of the event, not of the request. On level 8 with the decrease flag
// set, the event carries 7.
int32_t AdManager::RewardedEventLevel() const { return CurrentLevel() - (_rewardedLevelDecrease ? 1 : 0); }

void AdManager::OnRewardedResult(BKRewardedAdResult result) {
  switch (result) {
    case BKRewardedAdResult::Failed:
      services::BroadcastToStateMachines("Rewarded_Ad_Failed");
      break;
    case BKRewardedAdResult::Skipped:
      Moxalo::Event("rw_ad_skipped", RewardedEventLevel());
      services::BroadcastToStateMachines("Rewarded_Ad_Skipped");
      break;
    case BKRewardedAdResult::Finished:
      // A finished video restarts the interstitial time gap; a skipped or failed one leaves it
      // running.
      mLastAdShowedTime = Time::realtimeSinceStartup();
      Moxalo::Event("rw_ad_completed", RewardedEventLevel());
      services::BroadcastToStateMachines("Rewarded_Ad_Completed");
      break;
  }
  if (BannerActive()) {
    if (BKAdvertisementManager* mediation = BKAdvertisementManager::Existing()) mediation->showBanner();
    SetBannerAreaActive(true);
  }
}

void AdManager::OnRewardedShown(const std::string&) { Moxalo::Event("rw_ad_impression", RewardedEventLevel()); }
void AdManager::OnRewardedTapped(const std::string&) { Moxalo::Event("rw_ad_tapped", RewardedEventLevel()); }
void AdManager::OnInterstitialTapped(const std::string&) { Moxalo::Event("int_ad_tapped", CurrentLevel()); }
void AdManager::OnBannerTapped(const std::string&) { Moxalo::Event("banner_ad_tapped", CurrentLevel()); }

void AdManager::forceRefreshBanner(int adId) {
  if (!ShowAds()) return;
  // The negative test comes first because the cast would turn -1 into a huge index. Awake stores
  // at most one banner unit, so 0 is the only position that can pass.
  if (adId < 0 || static_cast<size_t>(adId) >= _bannerAdUnits.size()) {
    Log::Error("AdManager.forceRefreshBanner: no banner ad unit at position " + std::to_string(adId), gameObject());
    return;
  }
  if (BKAdvertisementManager* mediation = BKAdvertisementManager::Existing())
    mediation->ForceRefreshBanner(_bannerAdUnits[static_cast<size_t>(adId)]);
}

bool AdManager::IsRewardedReady() const {
  BKAdvertisementManager* mediation = BKAdvertisementManager::Existing();
  // False as well before the mediation manager exists, before its initialisation completes, and
  // while another full-screen ad is playing.
  return mediation && mediation->isRewardedVideoAvailable();
}

}  // namespace StudioBrisko
