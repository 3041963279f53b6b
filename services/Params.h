// A small bag of named analytics event parameters, at most four of each kind.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class Params {
 public:
  static constexpr size_t kMaxPerKind = 4;

  static Params New() { return Params(); }

  // Each kind holds at most four entries; a fifth value is dropped with an
  // error, even when its key is already present.
  Params& Set(const std::string& key, const std::string& value);
  Params& Set(const std::string& key, const char* value) { return Set(key, std::string(value)); }
  Params& Set(const std::string& key, int32_t value);
  Params& Set(const std::string& key, double value);
  Params& CustomString(const std::string& data);

  bool empty() const { return stringVals.empty() && intVals.empty() && doubleVals.empty() && customData.empty(); }

  std::map<std::string, std::string> stringVals;
  std::map<std::string, int32_t> intVals;
  std::map<std::string, double> doubleVals;
  std::string customData;
};
