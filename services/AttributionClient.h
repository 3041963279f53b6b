// The attribution service's client, as far as the game uses it: tracking an
// event by its token (no receipt, no revenue).
#pragma once

#include <string>

namespace services {

void TrackAttributionEvent(const std::string& token);

}  // namespace services
