#pragma once
// Haptic feedback of the phone, recorded (there is no device in this build).
// Callers create the haptic engine once, then play transient pulses; tests and
// traces read what was played.
#include <string>
#include <vector>

namespace rb {

class Component;

struct HapticPulse {
  float intensity = 0;  // [0, 1]
  float sharpness = 0;  // [0, 1]
  bool allowFallback = false;  // rumble when the device has no haptic engine
  bool rumbled = false;        // played as a plain rumble (fallback taken)
  bool played = false;         // false when neither haptics nor the fallback were available
  int controllerId = -1;       // -1: the phone itself
  std::string host;            // object of the component that asked
  double time = 0;             // game time of the call
};

class HapticFeedback {
 public:
  static void CreateEngine();
  // Plays one transient pulse; intensity and sharpness are clamped to [0, 1].
  static void TransientHaptic(float intensity, float sharpness, bool allowFallback = true,
                              Component* host = nullptr, int controllerId = -1);

  static bool engineCreated();
  static int engineCreateCount();
  static const std::vector<HapticPulse>& pulses();
  // What the simulated device offers (default: haptics supported).
  static void SetDeviceSupportsHaptics(bool supported);
  static bool deviceSupportsHaptics();
  // Forgets every recorded call (tests).
  static void Reset();
};

}  // namespace rb
