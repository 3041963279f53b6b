/*
 * Fills one map per value kind through a shared size check; each setter returns the object itself,
 * so calls can be chained.
 */
#include "services/Params.h"

#include "services/ServiceLog.h"

namespace {

template <typename Map, typename Value>
void SetBounded(Map& map, const std::string& key, const Value& value, const char* kindName) {
  // The limit counts per map: four strings and four ints fit together, while a fifth string is
  // refused.
  if (map.size() >= Params::kMaxPerKind) {
    services::LogError(std::string("You cannot set more than 4 ") + kindName + " values for event parameters.");
    return;
  }
  map[key] = value;
}

}  // namespace

Params& Params::Set(const std::string& key, const std::string& value) {
  SetBounded(stringVals, key, value, "string");
  return *this;
}

Params& Params::Set(const std::string& key, int32_t value) {
  SetBounded(intVals, key, value, "int");
  return *this;
}

Params& Params::Set(const std::string& key, double value) {
  SetBounded(doubleVals, key, value, "double");
  return *this;
}

Params& Params::CustomString(const std::string& data) {
  customData = data;
  return *this;
}
