/*
 * Filters level numbers down to the milestones and hands the matching token to analytics delivery,
 * which counts it and passes it to the sink if one is set.
 */
#include "services/AdjustEvents.h"

#include "services/AttributionClient.h"
#include "services/AnalyticsDelivery.h"
#include "services/ServiceLog.h"
#include "services/ServiceSettings.h"

namespace services {

void TrackAttributionEvent(const std::string& token) { DeliverAttribution(token); }

}  // namespace services

namespace StudioBrisko {

void AdjustEvents::SendAdjust(int32_t level) {
  bool milestone = false;
  for (int32_t m : kMilestones) milestone = milestone || m == level;
  if (!milestone) return;
  const auto& tokens = services::GetServiceSettings().attributionTokens;
  auto it = tokens.find(level);
  // Level 25 has already returned above; level 20 gets here and, without a token, is logged and
  // not counted.
  if (it == tokens.end()) {
    services::LogError("AdjustEvents: no attribution token for level " + std::to_string(level) +
                       " in the service settings; milestone not tracked");
    return;
  }
  services::TrackAttributionEvent(it->second);
}

}  // namespace StudioBrisko
