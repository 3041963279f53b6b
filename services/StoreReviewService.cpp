#include "services/StoreReviewService.h"

#include <algorithm>

#include "engine/Engine.h"
#include "services/ServiceLog.h"

namespace services {

namespace {
ReviewServiceConfig g_config;
int64_t g_nextTicket = 1;
int64_t g_flowsShown = 0;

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
  g_config = config;
  g_config.completeAfterFrames = std::max(1, g_config.completeAfterFrames);
}

const ReviewServiceConfig& GetReviewServiceConfig() { return g_config; }

bool ReviewOperation::IsDone() const { return CurrentFrame() >= doneFrame_; }

std::shared_ptr<const ReviewOperation> ReviewServiceClient::RequestReviewFlow() {
  auto op = std::make_shared<ReviewOperation>();
  op->doneFrame_ = CurrentFrame() + g_config.completeAfterFrames;
  op->error_ = g_config.requestError;
  if (op->error_ == ReviewErrorCode::NoError) op->info_ = ReviewInfo{g_nextTicket++};
  return op;
}

std::shared_ptr<const ReviewOperation> ReviewServiceClient::LaunchReviewFlow(const std::optional<ReviewInfo>& info) {
  auto op = std::make_shared<ReviewOperation>();
  op->doneFrame_ = CurrentFrame() + g_config.completeAfterFrames;
  if (!info) {
    op->error_ = ReviewErrorCode::InvalidRequest;
  } else {
    op->error_ = g_config.launchError;
  }
  if (op->error_ == ReviewErrorCode::NoError) {
    ++g_flowsShown;
    LogInfo("Store review: the store's review flow is shown");
  }
  return op;
}

int64_t ReviewServiceClient::FlowsShown() { return g_flowsShown; }

}  // namespace services
