/*
 * Simulates a store's review service with results taken from a configurable state. A caller
 * requests a flow, waits until the operation is done, and passes its ticket to the launch. Both
 * calls fix the outcome at once and only delay the moment IsDone turns true, by counting frames.
 */
#include "services/StoreReviewService.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "services/ServiceLog.h"

namespace services {

namespace {
// The simulated store's settings and its counters, per engine.
struct ReviewServiceState {
  ReviewServiceConfig config;
  int64_t nextTicket = 1;
  int64_t flowsShown = 0;
};
ReviewServiceState& State() { return EngineContext::Current().Get<ReviewServiceState>(); }

struct NamedCode {
  ReviewErrorCode code;
  const char* name;
};
constexpr NamedCode kCodes[] = {
    {ReviewErrorCode::NoError, "NoError"},
    {ReviewErrorCode::PlayStoreNotFound, "PlayStoreNotFound"},
    {ReviewErrorCode::NetworkError, "NetworkError"},
    {ReviewErrorCode::InvalidRequest, "InvalidRequest"},
    {ReviewErrorCode::InternalError, "InternalError"},
};

// With no engine the frame stays 0, and since operations finish at frame 1 or later they remain
// pending.
long long CurrentFrame() { return Engine::Current() ? Time::frameCount() : 0; }
}  // namespace

const char* ReviewErrorName(ReviewErrorCode code) {
  for (const NamedCode& c : kCodes)
    if (c.code == code) return c.name;
  return "Unknown";
}

std::optional<ReviewErrorCode> ReviewErrorFromName(std::string_view name) {
  for (const NamedCode& c : kCodes)
    if (name == c.name) return c.code;
  return std::nullopt;
}

void SetReviewServiceConfig(const ReviewServiceConfig& config) {
  State().config = config;
  State().config.completeAfterFrames = std::max(1, State().config.completeAfterFrames);
}

const ReviewServiceConfig& GetReviewServiceConfig() { return State().config; }

bool ReviewOperation::IsDone() const { return CurrentFrame() >= doneFrame_; }

std::shared_ptr<const ReviewOperation> ReviewServiceClient::RequestReviewFlow() {
  auto op = std::make_shared<ReviewOperation>();
  // A request made in frame 100 with a delay of 3 is pending through frame 102 and done from frame
  // 103.
  op->doneFrame_ = CurrentFrame() + State().config.completeAfterFrames;
  op->error_ = State().config.requestError;
  // A failed request uses up no ticket and leaves the info empty; launching with that gives
  // InvalidRequest.
  if (op->error_ == ReviewErrorCode::NoError) op->info_ = ReviewInfo{State().nextTicket++};
  return op;
}

std::shared_ptr<const ReviewOperation> ReviewServiceClient::LaunchReviewFlow(const std::optional<ReviewInfo>& info) {
  auto op = std::make_shared<ReviewOperation>();
  op->doneFrame_ = CurrentFrame() + State().config.completeAfterFrames;
  if (!info) {
    op->error_ = ReviewErrorCode::InvalidRequest;
  } else {
    op->error_ = State().config.launchError;
  }
  // Counted and logged at launch, while the operation itself is still pending.
  if (op->error_ == ReviewErrorCode::NoError) {
    ++State().flowsShown;
    LogInfo("Store review: the store's review flow is shown");
  }
  return op;
}

int64_t ReviewServiceClient::FlowsShown() { return State().flowsShown; }

}  // namespace services
