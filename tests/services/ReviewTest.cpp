/*
 * Checks the in-app review controller against a review service whose answers can be set. Creating
 * the controller requests a ticket, which arrives some frames later and is used up by one launch;
 * the outcome is read from a count of shown flows, the log and the game's own panel. The remote
 * switch and the service's errors have to be set before MakeController, because creation reads the
 * switch and starts the request.
 */
#include <gtest/gtest.h>

#include "ServiceTestSupport.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/InAppReviewController.h"
#include "services/StoreReviewService.h"

namespace {

using services::ReviewErrorCode;
using StudioBrisko::InAppReviewController;

class ReviewTest : public servicetest::ServiceScene {
 protected:
  InAppReviewController* MakeController(bool native) {
    // Stored before AddComponent because the controller keeps the value it finds at creation.
    // "True" here and "true" in a later test both count as on.
    RemoteConfig::GetInstance().variables["show_native_android_rate_us"] = native ? "True" : "false";
    panel = engine.scene().CreateObject("RateUs");
    // Starts hidden, so activeSelf() later tells whether the controller opened this panel instead
    // of the native flow.
    panel->SetActive(false);
    GameObject* o = engine.scene().CreateObject("Review");
    auto* c = o->AddComponent<InAppReviewController>();
    c->RateUsPanel = panel;
    return c;
  }
  void Review(ReviewErrorCode request, ReviewErrorCode launch) {
    services::ReviewServiceConfig config;
    config.requestError = request;
    config.launchError = launch;
    services::SetReviewServiceConfig(config);
  }
  GameObject* panel = nullptr;
};

TEST_F(ReviewTest, NativeFlowUsesTheTicketOnce) {
  // The counter is static, so the test compares against a baseline and doesn't depend on flows
  // shown earlier in the process.
  const int64_t shownBefore = services::ReviewServiceClient::FlowsShown();
  InAppReviewController* c = MakeController(true);
  EXPECT_EQ(InAppReviewController::Instance, c);
  EXPECT_FALSE(c->reviewInfo().has_value()) << "the request completes in a later frame";
  engine.RunFrames(3);
  ASSERT_TRUE(c->reviewInfo().has_value());
  LogCapture log;
  // Completing level 1 is enough to start the launch; ShowRateUs is called directly only for the
  // second attempt below.
  levels->OnLevelCompleted(1);
  engine.RunFrames(3);
  EXPECT_EQ(services::ReviewServiceClient::FlowsShown(), shownBefore + 1);
  EXPECT_FALSE(c->reviewInfo().has_value()) << "used up by the launch";
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(log.Contains("InAppReview"));
  // Again in the same run: no ticket, the store answers with an error.
  c->ShowRateUs();
  engine.RunFrames(3);
  EXPECT_EQ(services::ReviewServiceClient::FlowsShown(), shownBefore + 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "InAppReview: InvalidRequest"));
}

TEST_F(ReviewTest, FailedRequestIsLoggedAndTheLaunchFails) {
  Review(ReviewErrorCode::NetworkError, ReviewErrorCode::NoError);
  const int64_t shownBefore = services::ReviewServiceClient::FlowsShown();
  // Has to exist before the controller, since the failing request starts at creation and its error
  // is logged during the frames that follow.
  LogCapture log;
  InAppReviewController* c = MakeController(true);
  engine.RunFrames(3);
  EXPECT_EQ(log.Count("InAppReviewTask: NetworkError"), 1);
  EXPECT_FALSE(c->reviewInfo().has_value());
  c->ShowRateUs();
  engine.RunFrames(3);
  EXPECT_EQ(log.Count("InAppReview: InvalidRequest"), 1);
  EXPECT_EQ(services::ReviewServiceClient::FlowsShown(), shownBefore);
  EXPECT_FALSE(panel->activeSelf()) << "nothing else happens";
}

TEST_F(ReviewTest, LaunchErrorIsLoggedByName) {
  Review(ReviewErrorCode::NoError, ReviewErrorCode::PlayStoreNotFound);
  LogCapture log;
  InAppReviewController* c = MakeController(true);
  engine.RunFrames(3);
  c->ShowRateUs();
  engine.RunFrames(3);
  EXPECT_EQ(log.Count("InAppReview: PlayStoreNotFound"), 1);
  // A launch that fails uses up the ticket too, just as a successful one does.
  EXPECT_FALSE(c->reviewInfo().has_value());
}

TEST_F(ReviewTest, SwitchIsReadOnceWhenCreated) {
  InAppReviewController* c = MakeController(false);
  EXPECT_FALSE(c->nativeReview());
  RemoteConfig::GetInstance().variables["show_native_android_rate_us"] = "true";
  EXPECT_TRUE(c->GetShowRateUsAndroid()) << "the getter reads the store";
  const int64_t shownBefore = services::ReviewServiceClient::FlowsShown();
  engine.RunFrames(3);
  c->ShowRateUs();
  engine.RunFrames(3);
  EXPECT_TRUE(panel->activeSelf()) << "still the game's own panel";
  EXPECT_EQ(services::ReviewServiceClient::FlowsShown(), shownBefore);
}

TEST(ReviewServiceTest, ErrorCodesRoundTripByName) {
  for (ReviewErrorCode code : {ReviewErrorCode::NoError, ReviewErrorCode::PlayStoreNotFound, ReviewErrorCode::NetworkError,
                               ReviewErrorCode::InvalidRequest, ReviewErrorCode::InternalError}) {
    EXPECT_EQ(services::ReviewErrorFromName(services::ReviewErrorName(code)), code);
  }
  // Lookup is case-sensitive, and an unknown name gives an empty optional rather than falling back
  // to NoError.
  EXPECT_FALSE(services::ReviewErrorFromName("noerror").has_value());
}

}  // namespace
