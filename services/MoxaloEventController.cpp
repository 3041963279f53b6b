/*
 * Maps game moments to calls on the Moxalo facade, fixing the event names and parameter keys in
 * one place. On first enable it copies pacing values from RemoteConfig into public fields and
 * computes two price tables, each from an initial value and an increment. The reporting methods
 * forward straight to the facade, and of the published values only claimMultiplier feeds back into
 * an event name. RemoteConfig has to be filled before the first OnEnable, because values that
 * arrive later are not picked up.
 */
#include "services/MoxaloEventController.h"

#include "services/Moxalo.h"
#include "services/Params.h"
#include "services/RemoteConfig.h"

namespace StudioBrisko {

// The methods bound by name here are ones that take a single level; those that also need an index,
// a name or a money amount are called from C++ instead.
void MoxaloEventController::Reflect(TypeBuilder<MoxaloEventController>& t) {
  t.TypeHelp("Reports level, reward and shop moments to analytics; publishes remote pacing and prices.");
  t.Field("noThanksDelayTime", &MoxaloEventController::noThanksDelayTime);
  t.Field("specialMoveAdsLimit", &MoxaloEventController::specialMoveAdsLimit);
  t.Field("interstitialAdInterval", &MoxaloEventController::interstitialAdInterval);
  t.Field("charUnlockInHowManyLevels", &MoxaloEventController::charUnlockInHowManyLevels);
  t.Field("claimMultiplier", &MoxaloEventController::claimMultiplier);
  t.Field("SkinPrices", &MoxaloEventController::SkinPrices);
  t.Field("AccessoryPrices", &MoxaloEventController::AccessoryPrices);
  t.Method("StartLevel", &MoxaloEventController::StartLevel);
  t.Method("CompleteLevel", &MoxaloEventController::CompleteLevel);
  t.Method("FailLevel", &MoxaloEventController::FailLevel);
  t.Method("RetryLevel", &MoxaloEventController::RetryLevel);
  t.Method("Claimx3", &MoxaloEventController::Claimx3);
  t.Method("GetProtect", &MoxaloEventController::GetProtect);
}

void MoxaloEventController::OnEnable() {
  // Later disable and enable cycles stop here, so they neither reread the remote values nor
  // overwrite changes made to the public fields in the meantime.
  if (_enabledOnce) return;
  _enabledOnce = true;
  const RemoteConfig& remote = RemoteConfig::GetInstance();
  // The second argument is used when the key is missing, is stored without a text or does not
  // parse as a 32-bit integer.
  noThanksDelayTime = remote.GetInt("no_thanks_delay_time", 2);
  specialMoveAdsLimit = remote.GetInt("special_move_ads_limit", 2);
  interstitialAdInterval = remote.GetInt("interstitial_ad_interval", 30);
  charUnlockInHowManyLevels = remote.GetInt("char_unlock_in_how_many_levels", 10);
  claimMultiplier = remote.GetInt("claim_multiplier", 3);
  const int32_t skinInitial = remote.GetInt("skin_initial_value", 200);
  const int32_t skinIncrement = remote.GetInt("skin_increment_value", 50);
  const int32_t accessoryInitial = remote.GetInt("accessory_initial_value", 500);
  const int32_t accessoryIncrement = remote.GetInt("accessory_increment_value", 250);
  // Resets both tables to exactly kPriceCount entries, whatever size they had before, so the
  // indexing in the loop stays in range.
  SkinPrices.assign(kPriceCount, 0);
  AccessoryPrices.assign(kPriceCount, 0);
  // Prices rise in equal steps from the initial value. With the defaults, skins run 200, 250, 300
  // up to 650 at index 9, and accessories run 500, 750, 1000 up to 2750.
  for (int i = 0; i < kPriceCount; ++i) {
    // Computed wide and wrapped like 32-bit arithmetic, so extreme remote
    // values give defined results.
    SkinPrices[i] = static_cast<int32_t>(static_cast<uint32_t>(skinInitial) + static_cast<uint32_t>(i) * static_cast<uint32_t>(skinIncrement));
    AccessoryPrices[i] = static_cast<int32_t>(static_cast<uint32_t>(accessoryInitial) +
                                              static_cast<uint32_t>(i) * static_cast<uint32_t>(accessoryIncrement));
  }
}

void MoxaloEventController::StartLevel(int32_t currentLevel) { Moxalo::LevelStarted(currentLevel); }
void MoxaloEventController::CompleteLevel(int32_t currentLevel) { Moxalo::LevelCompleted(currentLevel); }
void MoxaloEventController::FailLevel(int32_t currentLevel) { Moxalo::LevelFailed(currentLevel); }

void MoxaloEventController::StartBossLevel(int32_t currentLevel, const std::string& bossLevelName) {
  Moxalo::LevelCompleted(currentLevel, Params::New().Set("boss_level_started", bossLevelName));
}
void MoxaloEventController::FailBossLevel(int32_t currentLevel, const std::string& bossLevelName) {
  Moxalo::LevelCompleted(currentLevel, Params::New().Set("boss_level_failed", bossLevelName));
}
void MoxaloEventController::CompleteBossLevel(int32_t currentLevel, const std::string& bossLevelName) {
  Moxalo::LevelCompleted(currentLevel, Params::New().Set("boss_level_completed", bossLevelName));
}

void MoxaloEventController::RetryLevel(int32_t currentLevel) { Moxalo::Event("retry_button_tapped", currentLevel); }

void MoxaloEventController::Claimx3(int32_t currentLevel) {
  // The event name follows the configured multiplier: the default 3 gives "rw_claimx3", and a
  // remote value of 5 gives "rw_claimx5". The field starts at 0, so OnEnable should have run
  // first.
  Moxalo::Event("rw_claimx" + std::to_string(claimMultiplier), currentLevel);
}

void MoxaloEventController::GetProtect(int32_t currentLevel) { Moxalo::Event("rw_get_protect", currentLevel); }

void MoxaloEventController::SpecialMoveCustomEvent(int32_t currentLevel, int32_t specialIndex) {
  // Set returns a reference to the temporary Params, which lives until the end of this full
  // expression and so outlasts the call.
  Moxalo::Event("rw_special", currentLevel, Params::New().Set("special_index", specialIndex));
}

void MoxaloEventController::SenpaiCustomEvent(int32_t currentLevel, int32_t senpaiIndex) {
  Moxalo::Event("rw_senpai", currentLevel, Params::New().Set("senpai_index", senpaiIndex));
}

void MoxaloEventController::SkinPurchasedCustomEvent(int32_t currentLevel, int32_t skinIndex, int32_t remainingMoney) {
  Moxalo::Event("skin_purchased", currentLevel,
                Params::New().Set("skin_index", skinIndex).Set("remaining_money", remainingMoney));
}

void MoxaloEventController::AccessoryPurchasedCustomEvent(int32_t currentLevel, int32_t accessoryIndex,
                                                          int32_t remainingMoney) {
  Moxalo::Event("accessory_purchased", currentLevel,
                Params::New().Set("accessory_index", accessoryIndex).Set("remaining_money", remainingMoney));
}

void MoxaloEventController::SkinSelectedCustomEvent(int32_t currentLevel, int32_t skinIndex) {
  Moxalo::Event("skin_selected", currentLevel, Params::New().Set("skin_index", skinIndex));
}

void MoxaloEventController::AccessorySelectedCustomEvent(int32_t currentLevel, int32_t accessoryIndex) {
  Moxalo::Event("accessory_selected", currentLevel, Params::New().Set("accessory_index", accessoryIndex));
}

void MoxaloEventController::CharacterUnlockCustomEvent(int32_t currentLevel, const std::string& charIndex,
                                                       const std::string& charName) {
  // Both values are text, so they use two of the four string entries; charIndex does not count
  // towards the int limit.
  Moxalo::Event("rw_vip", currentLevel, Params::New().Set("char_index", charIndex).Set("char_name", charName));
}

}  // namespace StudioBrisko
