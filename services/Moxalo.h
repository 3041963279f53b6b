// The static analytics facade the game calls for level, custom and
// transaction events. Events are accepted only while the SDK is set up (its
// component is in the scene); otherwise they are dropped with a warning.
#pragma once

#include <cstdint>
#include <string>

#include "services/Params.h"

class Moxalo {
 public:
  static void LevelStarted(int32_t level, const Params& parameters = Params());
  static void LevelCompleted(int32_t level, const Params& parameters = Params());
  static void LevelFailed(int32_t level, const Params& parameters = Params());
  static void Event(const std::string& type, int32_t level, const Params& parameters = Params());
  static void Transaction(const std::string& type, int32_t level, int64_t amount, int64_t finalAmount,
                          const std::string& source);
};

namespace services {

// The SDK's side of the facade. The SDK component publishes one while it is in
// the scene; tests may publish their own.
class MoxaloClient {
 public:
  static MoxaloClient* Active();
  static void SetActive(MoxaloClient* client);

  // Hands an event on for delivery.
  void Submit(const std::string& event, int32_t level, const Params& parameters);
  void SubmitTransaction(const std::string& type, int32_t level, int64_t amount, int64_t finalAmount,
                         const std::string& source);

  // The level of the last level-started event, kept for the SDK's monitoring.
  int32_t currentLevel = 0;
};

}  // namespace services
