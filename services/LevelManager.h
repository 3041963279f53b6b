// Holds the current level number for the whole game and passes the level
// moments the scenes report on to attribution, the rating prompt and ads.
#pragma once

#include <cstdint>

#include "engine/EngineContext.h"
#include "engine/GameObject.h"
#include "engine/Prelude.h"

namespace StudioBrisko {

class LevelManager : public Component {
  RB_COMPONENT(LevelManager)

 public:
  static inline EngineInstance<LevelManager> Instance;  // per engine

  static void Reflect(TypeBuilder<LevelManager>& t);

  int32_t Level = 0;

  void OnLevelLoaded(int32_t level);
  void OnLevelStarted(int32_t level);
  void OnLevelCompleted(int32_t level);
  void OnLevelFailed(int32_t level);
  void OnLevelRetry(int32_t level);
  void ShowInterstitial();

  void Awake() override;
  void OnDestroy() override;
};

// The current level, 0 while no level manager exists.
int32_t CurrentLevel();

}  // namespace StudioBrisko
