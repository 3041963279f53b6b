// Stand-in for the store's in-app review service: a request that yields the
// ticket needed to launch the store's review flow, and the launch itself. Both
// complete in a later frame, as the real service answers asynchronously.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace services {

enum class ReviewErrorCode { NoError, PlayStoreNotFound, NetworkError, InvalidRequest, InternalError };

const char* ReviewErrorName(ReviewErrorCode code);
std::optional<ReviewErrorCode> ReviewErrorFromName(std::string_view name);

struct ReviewInfo {
  int64_t ticket = 0;
};

struct ReviewServiceConfig {
  ReviewErrorCode requestError = ReviewErrorCode::NoError;
  ReviewErrorCode launchError = ReviewErrorCode::NoError;
  int completeAfterFrames = 1;  // at least 1: never complete inside the call
};

void SetReviewServiceConfig(const ReviewServiceConfig& config);
const ReviewServiceConfig& GetReviewServiceConfig();

// One pending request or launch.
class ReviewOperation {
 public:
  bool IsDone() const;
  ReviewErrorCode error() const { return error_; }
  const std::optional<ReviewInfo>& info() const { return info_; }

 private:
  friend class ReviewServiceClient;
  long long doneFrame_ = 0;
  ReviewErrorCode error_ = ReviewErrorCode::NoError;
  std::optional<ReviewInfo> info_;
};

class ReviewServiceClient {
 public:
  std::shared_ptr<const ReviewOperation> RequestReviewFlow();
  // Launching without the ticket of a successful request fails (InvalidRequest).
  std::shared_ptr<const ReviewOperation> LaunchReviewFlow(const std::optional<ReviewInfo>& info);

  // Store review flows shown to the player since start-up.
  static int64_t FlowsShown();
};

}  // namespace services
