/*
 * Turns the JSON text of an ads file into settings for the simulated ad network and the store
 * review service, then installs them. The parser fills two local results that start from the
 * struct defaults, checks each key as it meets it and stops at the first bad one. The caller's
 * objects are written only at the very end, so rejected text leaves them as they were. The file
 * loader relies on this and installs both configurations only after the whole text has parsed.
 */
#include "services/AdNetworkSettings.h"

#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/JsonText.h"
#include "engine/Prelude.h"
#include "services/AdNetwork.h"

namespace StudioBrisko {

const char* RewardedResultName(BKRewardedAdResult result) {
  switch (result) {
    case BKRewardedAdResult::Failed: return "Failed";
    case BKRewardedAdResult::Skipped: return "Skipped";
    case BKRewardedAdResult::Finished: return "Finished";
  }
  // Reached only by a value outside the enum, such as one cast from an integer.
  return "Unknown";
}

}  // namespace StudioBrisko

namespace services {

namespace {
// The match is exact and case-sensitive, so "finished" gives nullopt, which the parser reports as
// a bad value.
std::optional<StudioBrisko::BKRewardedAdResult> ResultFromName(const std::string& name) {
  using StudioBrisko::BKRewardedAdResult;
  if (name == "Finished") return BKRewardedAdResult::Finished;
  if (name == "Skipped") return BKRewardedAdResult::Skipped;
  if (name == "Failed") return BKRewardedAdResult::Failed;
  return std::nullopt;
}
}  // namespace

bool ParseAdNetworkConfig(const std::string& text, AdNetworkConfig* config, ReviewServiceConfig* review,
                          std::string* error) {
  using nlohmann::json;
  // Returns false in every case, so a check can report and leave in one statement. An empty field
  // name drops the "field: " prefix, for errors about the document as a whole.
  auto fail = [&](const std::string& field, const std::string& reason) {
    if (error) *error = field.empty() ? reason : field + ": " + reason;
    return false;
  };
  json doc;
  if (JsonTextError e; !ParseJsonText(text, doc, e)) return fail("", "not readable JSON: " + e.Describe());
  if (!doc.is_object()) return fail("", "not a JSON object");
  AdNetworkConfig out;
  ReviewServiceConfig reviewOut;

  // Booleans stand for the two ends of the range: true becomes 1.0 and false 0.0. Both ends are
  // also valid as numbers, so 0.25 passes and 1.5 is refused.
  auto chance = [&](const json& v, const std::string& field, double& target) {
    if (v.is_boolean()) {
      target = v.get<bool>() ? 1.0 : 0.0;
      return true;
    }
    if (v.is_number() && v.get<double>() >= 0.0 && v.get<double>() <= 1.0) {
      target = v.get<double>();
      return true;
    }
    return fail(field, "must be true, false or a probability from 0 to 1");
  };
  auto flag = [&](const json& v, const std::string& field, bool& target) {
    if (!v.is_boolean()) return fail(field, "must be true or false");
    target = v.get<bool>();
    return true;
  };
  auto seconds = [&](const json& v, const std::string& field, double& target) {
    if (!v.is_number() || v.get<double>() < 0) return fail(field, "must be a number of seconds, 0 or more");
    target = v.get<double>();
    return true;
  };
  auto reviewCode = [&](const json& v, const std::string& field, ReviewErrorCode& target) {
    std::optional<ReviewErrorCode> code;
    // A value that is not a string leaves the code empty and gets the same error as an unknown
    // name.
    if (v.is_string()) code = ReviewErrorFromName(v.get<std::string>());
    if (!code)
      return fail(field, "must be one of NoError, PlayStoreNotFound, NetworkError, InvalidRequest, InternalError");
    target = *code;
    return true;
  };

  for (const auto& [key, v] : doc.items()) {
    if (key == "interstitial_ready") {
      if (!chance(v, key, out.interstitialReady)) return false;
    } else if (key == "rewarded_available") {
      if (!chance(v, key, out.rewardedAvailable)) return false;
    } else if (key == "rewarded_outcome") {
      // The default list already holds Finished; without this clear, "Skipped" in the file would
      // give Finished, Skipped instead of Skipped alone.
      out.rewardedOutcomes.clear();
      // A single value is wrapped in a one-element list, so the loop below checks both spellings.
      std::vector<json> names = v.is_array() ? v.get<std::vector<json>>() : std::vector<json>{v};
      for (const json& n : names) {
        std::optional<StudioBrisko::BKRewardedAdResult> r;
        if (n.is_string()) r = ResultFromName(n.get<std::string>());
        if (!r) return fail(key, "must be Finished, Skipped or Failed, or a non-empty list of them");
        out.rewardedOutcomes.push_back(*r);
      }
      if (out.rewardedOutcomes.empty()) return fail(key, "must not be an empty list");
    } else if (key == "banner_height") {
      // The range is checked in 64 bits before the value is narrowed to int, so a huge number
      // cannot wrap into a valid height. A fraction or 50.0 is not an integer to the JSON library
      // and is refused.
      if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 10000)
        return fail(key, "must be a whole number of pixels from 0 to 10000");
      out.bannerHeight = v.get<int>();
    } else if (key == "tap_banner") {
      if (!flag(v, key, out.tapBanner)) return false;
    } else if (key == "tap_interstitial") {
      if (!flag(v, key, out.tapInterstitial)) return false;
    } else if (key == "tap_rewarded") {
      if (!flag(v, key, out.tapRewarded)) return false;
    } else if (key == "rewarded_seconds") {
      if (!seconds(v, key, out.rewardedSeconds)) return false;
    } else if (key == "retry_seconds") {
      if (!seconds(v, key, out.retrySeconds)) return false;
    } else if (key == "close_by_player") {
      if (!flag(v, key, out.closeByPlayer)) return false;
    } else if (key == "seed") {
      if (!v.is_number_unsigned()) return fail(key, "must be a whole number, 0 or more");
      out.seed = v.get<uint64_t>();
    } else if (key == "review") {
      if (!v.is_object()) return fail(key, "must be an object");
      for (const auto& [rkey, rv] : v.items()) {
        if (rkey == "request_error") {
          if (!reviewCode(rv, "review.request_error", reviewOut.requestError)) return false;
        } else if (rkey == "launch_error") {
          if (!reviewCode(rv, "review.launch_error", reviewOut.launchError)) return false;
        } else {
          return fail("review." + rkey, "unknown field");
        }
      }
    } else {
      return fail(key, "unknown field");
    }
  }
  // Either output may be null when the caller needs only the other or just wants the text checked.
  if (config) *config = out;
  if (review) *review = reviewOut;
  return true;
}

bool LoadAdNetworkConfigFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "ads file " + path + ": cannot be opened";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  AdNetworkConfig config;
  ReviewServiceConfig review;
  std::string reason;
  if (!ParseAdNetworkConfig(text.str(), &config, &review, &reason)) {
    if (error) *error = "ads file " + path + ": " + reason;
    return false;
  }
  SetAdNetworkConfig(config);
  SetReviewServiceConfig(review);
  return true;
}

}  // namespace services
