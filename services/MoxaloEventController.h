// The scene component through which state machines and buttons report
// progress, rewards and shop actions to analytics. When first enabled it also
// publishes the remotely tuned pacing values and price tables for the scenes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Prelude.h"

namespace StudioBrisko {

class MoxaloEventController : public Component {
  RB_COMPONENT(MoxaloEventController)

 public:
  static constexpr int kPriceCount = 10;

  static void Reflect(TypeBuilder<MoxaloEventController>& t);

  // Published for the scenes; read once, when first enabled.
  int32_t noThanksDelayTime = 0;
  int32_t specialMoveAdsLimit = 0;
  int32_t interstitialAdInterval = 0;
  int32_t charUnlockInHowManyLevels = 0;
  int32_t claimMultiplier = 0;
  std::vector<int32_t> SkinPrices = std::vector<int32_t>(kPriceCount, 0);
  std::vector<int32_t> AccessoryPrices = std::vector<int32_t>(kPriceCount, 0);

  void StartLevel(int32_t currentLevel);
  void CompleteLevel(int32_t currentLevel);
  void FailLevel(int32_t currentLevel);
  void StartBossLevel(int32_t currentLevel, const std::string& bossLevelName);
  void FailBossLevel(int32_t currentLevel, const std::string& bossLevelName);
  void CompleteBossLevel(int32_t currentLevel, const std::string& bossLevelName);
  void RetryLevel(int32_t currentLevel);
  void Claimx3(int32_t currentLevel);
  void GetProtect(int32_t currentLevel);
  void SpecialMoveCustomEvent(int32_t currentLevel, int32_t specialIndex);
  void SenpaiCustomEvent(int32_t currentLevel, int32_t senpaiIndex);
  void SkinPurchasedCustomEvent(int32_t currentLevel, int32_t skinIndex, int32_t remainingMoney);
  void AccessoryPurchasedCustomEvent(int32_t currentLevel, int32_t accessoryIndex, int32_t remainingMoney);
  void SkinSelectedCustomEvent(int32_t currentLevel, int32_t skinIndex);
  void AccessorySelectedCustomEvent(int32_t currentLevel, int32_t accessoryIndex);
  void CharacterUnlockCustomEvent(int32_t currentLevel, const std::string& charIndex, const std::string& charName);

  void OnEnable() override;

 private:
  bool _enabledOnce = false;
};

}  // namespace StudioBrisko
