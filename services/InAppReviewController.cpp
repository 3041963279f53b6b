/*
 * Prepares the store's review flow at start-up and later shows either that flow or the game's own
 * panel. Awake reads the remote switch, creates the review client and starts a request whose
 * ticket is kept for the later launch. Both store calls are asynchronous, so coroutines poll them
 * until they are done and log any error.
 */
#include "services/InAppReviewController.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/RemoteConfig.h"

namespace StudioBrisko {


void InAppReviewController::Reflect(TypeBuilder<InAppReviewController>& t) {
  t.TypeHelp("Opens the store's review flow or the game's rating panel after the first level.");
  t.Field("RateUsPanel", &InAppReviewController::RateUsPanel).Help("The game's rating panel, inactive until shown.");
  t.Method("ShowRateUs", &InAppReviewController::ShowRateUs);
  t.Property("GetShowRateUsAndroid", [](const InAppReviewController& c) { return c.GetShowRateUsAndroid(); });
}

bool InAppReviewController::GetShowRateUsAndroid() const {
  return RemoteConfig::GetInstance().GetBool("show_native_android_rate_us", false);
}

void InAppReviewController::Awake() {
  if (Instance && Instance != this) {
    // A reloaded scene brings its own copy. The first controller keeps the
    // review ticket it asked the store for once; it takes this scene's panel.
    Instance->RateUsPanel = RateUsPanel;
    ::Destroy(this);
    return;
  }
  Instance = this;
  ::DontDestroyOnLoad(gameObject());
  // The choice is fixed here for the controller's lifetime; a remote value that changes later
  // shows in GetShowRateUsAndroid but does not alter what ShowRateUs does.
  _nativeReview = GetShowRateUsAndroid();
  _reviewClient = std::make_unique<services::ReviewServiceClient>();
  // The ticket is requested whichever way the switch points. The client must exist first, because
  // the routine uses it straight away.
  StartCoroutine(RequestReview());
}

void InAppReviewController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

Routine InAppReviewController::RequestReview() {
  std::shared_ptr<const services::ReviewOperation> request = _reviewClient->RequestReviewFlow();
  // Named awaiters: g++ 12 mishandles the destruction of non-trivial temporaries
  // inside a co_await expression.
  RoutineAwaiter requestDone = WaitUntil([request] { return request->IsDone(); });
  // The lambda holds its own shared pointer, so the operation stays alive while the routine is
  // suspended.
  co_await requestDone;
  if (request->error() == services::ReviewErrorCode::NoError) {
    _reviewInfo = request->info();
    co_await NextFrame();
  } else {
    Log::Error(std::string("InAppReviewTask: ") + services::ReviewErrorName(request->error()), gameObject());
  }
}

Routine InAppReviewController::LaunchReview() {
  std::shared_ptr<const services::ReviewOperation> launch = _reviewClient->LaunchReviewFlow(_reviewInfo);
  RoutineAwaiter launchDone = WaitUntil([launch] { return launch->IsDone(); });
  co_await launchDone;
  // The ticket is dropped after the launch whether it succeeded or failed, so reviewInfo() is
  // empty from then on.
  _reviewInfo.reset();
  if (launch->error() != services::ReviewErrorCode::NoError)
    Log::Error(std::string("InAppReview: ") + services::ReviewErrorName(launch->error()), gameObject());
}

void InAppReviewController::ShowRateUs() {
  // Before Awake has run the flag is false, so this branch is not entered without a review client.
  if (_nativeReview) {
    StartCoroutine(LaunchReview());
    return;
  }
  if (!RateUsPanel) {
    Log::Warning("InAppReviewController.ShowRateUs: no RateUsPanel set; no rating prompt", gameObject());
    return;
  }
  RateUsPanel->SetActive(true);
}

}  // namespace StudioBrisko
