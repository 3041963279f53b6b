// Asks the player to rate the game: through the store's own review flow or
// through the game's star panel, as the remote switch chooses.
#pragma once

#include <memory>
#include <optional>

#include "engine/EngineContext.h"
#include "engine/GameObject.h"
#include "engine/Prelude.h"
#include "services/StoreReviewService.h"

namespace StudioBrisko {

class InAppReviewController : public Component {
  RB_COMPONENT(InAppReviewController)

 public:
  static inline EngineInstance<InAppReviewController> Instance;  // per engine

  static void Reflect(TypeBuilder<InAppReviewController>& t);

  // Editor-set: the game's rating panel, inactive until shown.
  Handle<GameObject> RateUsPanel;

  void ShowRateUs();
  bool GetShowRateUsAndroid() const;

  // The ticket for the store's flow, while one is held.
  const std::optional<services::ReviewInfo>& reviewInfo() const { return _reviewInfo; }
  bool nativeReview() const { return _nativeReview; }

  void Awake() override;
  void OnDestroy() override;

 private:
  Routine RequestReview();
  Routine LaunchReview();

  std::unique_ptr<services::ReviewServiceClient> _reviewClient;
  std::optional<services::ReviewInfo> _reviewInfo;
  bool _nativeReview = false;
};

}  // namespace StudioBrisko
