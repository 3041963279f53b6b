// Level milestones reported to the attribution service.
#pragma once

#include <cstdint>

namespace StudioBrisko {

class AdjustEvents {
 public:
  // Milestone levels; each has its own event token in the service settings.
  static constexpr int32_t kMilestones[] = {10, 20, 30, 40, 50};

  // Tracks the milestone's event when `level` is one; otherwise does nothing.
  static void SendAdjust(int32_t level);
};

}  // namespace StudioBrisko
