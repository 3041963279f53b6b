/*
 * Simulates an ad network behind a mediation manager, with configuration, counters and the single
 * manager kept per engine. Requests change flags at once, but their outcomes are queued by Later
 * and run from Update in a later frame, so callers must not expect an answer inside the call.
 * After initialisation, interstitials and rewarded videos each follow a cycle: load, become ready,
 * play, report, then load the next one. The banner stands apart, visible only when it is both
 * loaded and asked for. Listeners receive the notifications, while a rewarded video's result goes
 * to one callback.
 */
#include "services/AdNetwork.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace services {

namespace {
// The simulated network's settings and what it served, per engine.
struct AdNetworkState {
  AdNetworkConfig config;
  AdNetworkStats stats;
};
AdNetworkState& State() { return EngineContext::Current().Get<AdNetworkState>(); }

}  // namespace

// Most settings are read when they are needed, so a change reaches a running manager. The seed is
// the exception: Awake reads it once, so it has to be set before the manager is created.
void SetAdNetworkConfig(const AdNetworkConfig& config) { State().config = config; }
const AdNetworkConfig& GetAdNetworkConfig() { return State().config; }
const AdNetworkStats& GetAdNetworkStats() { return State().stats; }

}  // namespace services

namespace StudioBrisko {

namespace {
// The one mediation manager of an engine.
struct MediationSlot {
  Handle<BKAdvertisementManager> instance;
};
Handle<BKAdvertisementManager>& TheManager() { return EngineContext::Current().Get<MediationSlot>().instance; }
}  // namespace

void BKAdvertisementManager::Reflect(TypeBuilder<BKAdvertisementManager>& t) {
  t.TypeHelp("The ad-mediation manager over the simulated ad network (created on demand).");
  t.Property("initialised", [](const BKAdvertisementManager& m) { return m.initialised(); });
  t.Property("bannerVisible", [](const BKAdvertisementManager& m) { return m.bannerVisible(); });
  t.Method("SimulateTap", &BKAdvertisementManager::SimulateTap);
}

BKAdvertisementManager* BKAdvertisementManager::Existing() { return TheManager(); }

// Returns null when no engine is current, which callers have to check.
BKAdvertisementManager* BKAdvertisementManager::Instance() {
  if (TheManager()) return TheManager();
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  GameObject* host = engine->scene().CreateObject("BKAdvertisementManager");
  engine->scene().DontDestroyOnLoad(host);
  host->AddComponent<BKAdvertisementManager>();
  // The slot is filled by the component's Awake, not here, so this relies on AddComponent having
  // run it.
  return TheManager();
}

void BKAdvertisementManager::Awake() {
  // The first manager keeps the slot. A later one removes its whole object, and OnDestroy's own
  // check keeps that removal from clearing the slot.
  if (TheManager() && TheManager() != this) {
    Log::Warning("BKAdvertisementManager: a second manager was created; it is removed", gameObject());
    ::Destroy(gameObject());
    return;
  }
  TheManager() = this;
  // The same seed and settings reproduce the same run of load successes and failures.
  random_.seed(services::GetAdNetworkConfig().seed);
}

void BKAdvertisementManager::OnDestroy() {
  if (TheManager() == this) TheManager() = nullptr;
}

std::string BKAdvertisementManager::First(const std::vector<std::string>& units) const {
  return units.empty() ? std::string() : units.front();
}

// Both conditions must hold, so even a zero delay never runs in the current frame. Queued in frame
// 100 at 12.0 s with a delay of 5, an action runs in the first Update from frame 101 on in which
// real time has reached 17.0 s.
void BKAdvertisementManager::Later(std::function<void()> action, double realDelay) {
  pending_.push_back({Time::frameCount() + 1, Time::realtimeAsDouble() + realDelay, std::move(action)});
}

void BKAdvertisementManager::Notify(const std::function<void(AdSdkListener&)>& call) {
  // A listener may unsubscribe (or subscribe another) while being notified.
  std::vector<AdSdkListener*> snapshot = listeners_;
  // Listeners removed by an earlier call in this round are skipped, as they may already be
  // destroyed; ones added during the round first hear the next notification.
  for (AdSdkListener* l : snapshot)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) call(*l);
}

bool BKAdvertisementManager::Draw(double chance) {
  // Certain outcomes return without drawing a number, so they don't advance the random sequence.
  if (chance >= 1.0) return true;
  if (chance <= 0.0) return false;
  // Keeps the top 53 bits, the precision of a double, and divides by 2^53, giving a value from 0
  // up to but not including 1. A raw output of 2^63 becomes 2^52 / 2^53 = 0.5.
  double u = static_cast<double>(random_() >> 11) * (1.0 / 9007199254740992.0);
  return u < chance;
}

void BKAdvertisementManager::Update() {
  const long long frame = Time::frameCount();
  const double now = Time::realtimeAsDouble();
  // Actions may queue more; those wait for a later frame.
  std::deque<Pending> due;
  // Due actions are moved out before any of them runs, because an action may call Later, and
  // appending to the deque would invalidate this iterator. Queue order is preserved among those
  // that run together.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->frame <= frame && it->realTime <= now) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (Pending& p : due) p.action();
}

// Null and repeated listeners are ignored. The pointers are not owned, so a listener has to
// unsubscribe before it is destroyed.
void BKAdvertisementManager::Subscribe(AdSdkListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void BKAdvertisementManager::Unsubscribe(AdSdkListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void BKAdvertisementManager::init(const std::vector<std::string>& rewardedVideoAdUnits,
                                  const std::vector<std::string>& bannerAdUnits,
                                  const std::vector<std::string>& interstitialAdUnits) {
  // Every call replaces the unit lists, so the latest client's units apply even when the network
  // is already running.
  rewardedUnits_ = rewardedVideoAdUnits;
  bannerUnits_ = bannerAdUnits;
  interstitialUnits_ = interstitialAdUnits;
  if (initStarted_) {
    // Already running: a new client still hears that the SDK is ready.
    Later([this] {
      // Goes to all listeners, not just the new client, so one that has already heard the
      // notification hears it again.
      if (initialised_) Notify([this](AdSdkListener& l) { l.OnSdkInitialized(First(rewardedUnits_)); });
    });
    return;
  }
  initStarted_ = true;
  Log::Info("Ads: initialising the ad network", gameObject());
  Later([this] {
    // Set before the listeners are told, so they find the network initialised when they query it
    // from the notification.
    initialised_ = true;
    Log::Info("Ads: ad network initialised", gameObject());
    Notify([this](AdSdkListener& l) { l.OnSdkInitialized(First(rewardedUnits_)); });
    LoadInterstitial();
    LoadRewarded();
  });
}

void BKAdvertisementManager::LoadInterstitial() {
  if (interstitialUnits_.empty()) return;
  Later([this] {
    // On failure the wait is followed by a fresh LoadInterstitial, which queues another draw, and
    // this repeats until one succeeds. A chance of 0 therefore keeps retrying without ever
    // loading.
    if (Draw(services::GetAdNetworkConfig().interstitialReady)) {
      interstitialLoaded_ = true;
      Notify([this](AdSdkListener& l) { l.OnAdLoaded(First(interstitialUnits_), 0.0f); });
    } else {
      Later([this] { LoadInterstitial(); }, services::GetAdNetworkConfig().retrySeconds);
    }
  });
}

void BKAdvertisementManager::LoadRewarded() {
  if (rewardedUnits_.empty()) return;
  Later([this] {
    if (Draw(services::GetAdNetworkConfig().rewardedAvailable)) {
      rewardedLoaded_ = true;
      Notify([this](AdSdkListener& l) { l.OnAdLoaded(First(rewardedUnits_), 0.0f); });
    } else {
      Later([this] { LoadRewarded(); }, services::GetAdNetworkConfig().retrySeconds);
    }
  });
}

// The playing_ test covers both formats: while either an interstitial or a rewarded video runs,
// neither is offered.
bool BKAdvertisementManager::isInterstitialReady() const { return initialised_ && interstitialLoaded_ && !playing_; }

bool BKAdvertisementManager::isRewardedVideoAvailable() const { return initialised_ && rewardedLoaded_ && !playing_; }

void BKAdvertisementManager::showInterstitial() {
  if (!isInterstitialReady()) {
    Log::Warning("Ads: no interstitial is ready; nothing shown", gameObject());
    return;
  }
  // Used up immediately, so a second call in the same frame finds nothing ready and is refused.
  interstitialLoaded_ = false;
  playing_ = true;
  onScreen_ = OnScreen::Interstitial;
  ++services::State().stats.interstitialsShown;
  Log::Info("Ads: interstitial shown", gameObject());
  std::function<void()> done = [this] {
    const std::string unit = First(interstitialUnits_);
    // Raised when the interstitial ends, not when it opens. playing_ is still true here, so a
    // listener can't start another full-screen ad from this notification.
    Notify([&](AdSdkListener& l) { l.OnInterstitialShown(unit); });
    if (services::GetAdNetworkConfig().tapInterstitial) Notify([&](AdSdkListener& l) { l.OnInterstitialTapped(unit); });
    playing_ = false;
    onScreen_ = OnScreen::None;
    LoadInterstitial();
  };
  // With closeByPlayer the ending is only stored a frame later and then waits for OnPointerDown;
  // otherwise it runs by itself in the next frame.
  if (services::GetAdNetworkConfig().closeByPlayer) Later([this, done] { closeAction_ = done; });
  else Later(std::move(done));
}

void BKAdvertisementManager::OnPointerDown() {
  if (!closeAction_) return;
  Log::Info("Ads: closed by the player", gameObject());
  std::function<void()> close = std::move(closeAction_);
  // A moved-from function has no guaranteed state, so it is emptied explicitly. Doing this before
  // close() means the ad no longer counts as waiting while its ending runs, and a further press
  // can't end it twice.
  closeAction_ = nullptr;
  close();
}

void BKAdvertisementManager::showRewardedVideo() {
  if (!isRewardedVideoAvailable()) {
    Log::Warning("Ads: no rewarded video is available", gameObject());
    // An unavailable video still produces a Failed result, delivered later like the others, so a
    // client waiting on the callback isn't left hanging.
    Later([this] {
      if (rewardedAdResultCallback) rewardedAdResultCallback(BKRewardedAdResult::Failed);
    });
    return;
  }
  rewardedLoaded_ = false;
  playing_ = true;
  onScreen_ = OnScreen::Rewarded;
  const auto& outcomes = services::GetAdNetworkConfig().rewardedOutcomes;
  // Steps through the configured outcomes and wraps around: with three entries, four videos use
  // positions 0, 1, 2 and 0. An empty list means every video finishes.
  const BKRewardedAdResult result = outcomes.empty() ? BKRewardedAdResult::Finished : outcomes[outcomeIndex_++ % outcomes.size()];
  Log::Info("Ads: rewarded video started", gameObject());
  if (result == BKRewardedAdResult::Failed) {
    // A video that cannot play is never shown.
    Later([this] {
      Log::Info("Ads: rewarded video failed", gameObject());
      playing_ = false;
      onScreen_ = OnScreen::None;
      // The callback is tested on delivery, not when queued, because its owner may have cleared it
      // in the meantime.
      if (rewardedAdResultCallback) rewardedAdResultCallback(BKRewardedAdResult::Failed);
      LoadRewarded();
    });
    return;
  }
  // Counted only past the failure branch, so videos that could not play don't appear in the
  // statistics.
  ++services::State().stats.rewardedShown;
  Later([this, result] {
    const std::string unit = First(rewardedUnits_);
    // Unlike the interstitial's notification, this one comes as the video begins; the result
    // follows after rewardedSeconds.
    Notify([&](AdSdkListener& l) { l.OnRewardedShown(unit); });
    if (services::GetAdNetworkConfig().tapRewarded) Notify([&](AdSdkListener& l) { l.OnRewardedTapped(unit); });
    std::function<void()> done = [this, result] {
      Log::Info(std::string("Ads: rewarded video ended: ") + RewardedResultName(result), gameObject());
      // Cleared before the callback, so the client no longer sees a video playing. The next one
      // starts loading only afterwards, so availability is still false inside the callback.
      playing_ = false;
      onScreen_ = OnScreen::None;
      if (rewardedAdResultCallback) rewardedAdResultCallback(result);
      LoadRewarded();
    };
    // The video's length passes before closeAction_ is set, so a press during playback doesn't
    // close it early.
    if (services::GetAdNetworkConfig().closeByPlayer) Later([this, done] { closeAction_ = done; }, services::GetAdNetworkConfig().rewardedSeconds);
    else Later(std::move(done), services::GetAdNetworkConfig().rewardedSeconds);
  });
}

void BKAdvertisementManager::loadBanner() {
  if (bannerUnits_.empty()) {
    Log::Warning("Ads: no banner ad unit; no banner loaded", gameObject());
    return;
  }
  Later([this] {
    bannerLoaded_ = true;
    ++services::State().stats.bannersLoaded;
    Log::Info("Ads: banner loaded", gameObject());
    const float height = static_cast<float>(services::GetAdNetworkConfig().bannerHeight);
    Notify([this, height](AdSdkListener& l) { l.OnAdLoaded(First(bannerUnits_), height); });
    // Handles a banner that was asked for before it had loaded. showBanner could not raise its tap
    // then, because the banner was not yet visible.
    if (bannerShown_ && services::GetAdNetworkConfig().tapBanner) {
      Notify([this](AdSdkListener& l) { l.OnBannerTapped(First(bannerUnits_)); });
    }
  });
}

void BKAdvertisementManager::showBanner() {
  const bool wasVisible = bannerVisible();
  bannerShown_ = true;
  // Acts only on the change from hidden to visible, so repeated calls raise no further taps.
  // Before loading, the request is just remembered in bannerShown_.
  if (bannerVisible() && !wasVisible) {
    Log::Info("Ads: banner shown", gameObject());
    if (services::GetAdNetworkConfig().tapBanner) {
      Later([this] {
        // Checked again because the banner may have been hidden between the request and this later
        // frame.
        if (bannerVisible()) Notify([this](AdSdkListener& l) { l.OnBannerTapped(First(bannerUnits_)); });
      });
    }
  }
}

void BKAdvertisementManager::hideBanner() {
  if (bannerVisible()) Log::Info("Ads: banner hidden", gameObject());
  // Only the request is withdrawn. The banner stays loaded, so a later showBanner makes it visible
  // again without another load.
  bannerShown_ = false;
}

void BKAdvertisementManager::ForceRefreshBanner(const std::string& adUnit) {
  if (std::find(bannerUnits_.begin(), bannerUnits_.end(), adUnit) == bannerUnits_.end()) {
    Log::Warning("Ads: refresh asked for an unknown banner ad unit", gameObject());
    return;
  }
  Log::Info("Ads: banner refreshed", gameObject());
  if (bannerLoaded_) {
    // The unit is captured by value because the caller's string may be gone by the time this runs.
    Later([this, adUnit] {
      const float height = static_cast<float>(services::GetAdNetworkConfig().bannerHeight);
      Notify([&](AdSdkListener& l) { l.OnAdLoaded(adUnit, height); });
    });
  }
}

void BKAdvertisementManager::SimulateTap() {
  // The target is chosen at the time of the call and the tap arrives in a later frame. A
  // full-screen ad takes precedence over a banner that is visible at the same time.
  switch (onScreen_) {
    case OnScreen::Interstitial:
      Later([this] { Notify([this](AdSdkListener& l) { l.OnInterstitialTapped(First(interstitialUnits_)); }); });
      break;
    case OnScreen::Rewarded:
      Later([this] { Notify([this](AdSdkListener& l) { l.OnRewardedTapped(First(rewardedUnits_)); }); });
      break;
    case OnScreen::None:
      if (bannerVisible()) Later([this] { Notify([this](AdSdkListener& l) { l.OnBannerTapped(First(bannerUnits_)); }); });
      break;
  }
}

}  // namespace StudioBrisko
