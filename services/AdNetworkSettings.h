// What the simulated ad network answers, as an ads settings file spells it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/StoreReviewService.h"

namespace StudioBrisko {

enum class BKRewardedAdResult { Failed = 0, Skipped = 1, Finished = 2 };

const char* RewardedResultName(BKRewardedAdResult result);

}  // namespace StudioBrisko

namespace services {

// How the simulated network behaves.
struct AdNetworkConfig {
  double interstitialReady = 1.0;  // chance that an interstitial load succeeds
  double rewardedAvailable = 1.0;  // chance that a rewarded load succeeds
  std::vector<StudioBrisko::BKRewardedAdResult> rewardedOutcomes{StudioBrisko::BKRewardedAdResult::Finished};  // cycled
  int bannerHeight = 50;
  bool tapBanner = false;        // the player taps each banner once it is shown
  bool tapInterstitial = false;  // ... each interstitial
  bool tapRewarded = false;      // ... each rewarded video
  double rewardedSeconds = 0;    // real seconds a rewarded video plays before its result
  double retrySeconds = 2;       // real seconds before a failed load is tried again
  // Ads stay on screen until the player closes them (a pointer press on the
  // manager's object, the window's close button), as a phone's ads do; a
  // rewarded video can be closed once it has played `rewardedSeconds`.
  bool closeByPlayer = false;
  uint64_t seed = 1;
};

// Parses an ads file: {"interstitial_ready": true | false | 0..1, "rewarded_available": ...,
// "rewarded_outcome": "Finished" | "Skipped" | "Failed" | [ ... cycled ], "banner_height": 50,
// "tap_banner": false, "tap_interstitial": false, "tap_rewarded": false, "rewarded_seconds": 0,
// "retry_seconds": 2, "close_by_player": false, "seed": 1, "review": {"request_error": "NoError", "launch_error": "NoError"}}.
// Every field is optional; unknown fields and wrong values are errors (field and reason).
bool ParseAdNetworkConfig(const std::string& text, AdNetworkConfig* config, ReviewServiceConfig* review,
                          std::string* error);

// Reads an ads file and makes it this run's network (and store review) behaviour.
// On failure nothing changes and `error` names the file, field and reason.
bool LoadAdNetworkConfigFile(const std::string& path, std::string* error);

}  // namespace services
