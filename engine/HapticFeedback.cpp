/*
 * Records haptic pulses in state held by the current engine context, so callers can read back what
 * would have played. Creating the engine and setting device support only change that state, and
 * each later pulse is judged against it. Pulses already recorded keep their outcome.
 */
#include "engine/HapticFeedback.h"

#include "engine/Engine.h"

namespace rb {

namespace {
struct HapticState {
  int created = 0;
  bool supported = true;
  std::vector<HapticPulse> pulses;
};
HapticState& State() { return EngineContext::Current().Get<HapticState>(); }
}  // namespace

void HapticFeedback::CreateEngine() { State().created++; }

void HapticFeedback::TransientHaptic(float intensity, float sharpness, bool allowFallback, Component* host,
                                     int controllerId) {
  HapticState& s = State();
  HapticPulse p;
  p.intensity = Clamp01(intensity);
  p.sharpness = Clamp01(sharpness);
  p.allowFallback = allowFallback;
  // Without a created engine the device cannot play shaped pulses.
  const bool haptics = s.supported && s.created > 0;
  // With support off and fallback allowed, rumbled and played are both true; with fallback refused
  // both are false, yet the pulse is still recorded.
  p.rumbled = !haptics && allowFallback;
  p.played = haptics || p.rumbled;
  p.controllerId = controllerId;
  p.host = host && host->gameObject() ? host->gameObject()->name : std::string();
  p.time = Engine::Current() ? Time::timeAsDouble() : 0.0;
  s.pulses.push_back(std::move(p));
}

bool HapticFeedback::engineCreated() { return State().created > 0; }
int HapticFeedback::engineCreateCount() { return State().created; }
// The reference is to the live list, so later pulses and Reset change what it shows.
const std::vector<HapticPulse>& HapticFeedback::pulses() { return State().pulses; }
void HapticFeedback::SetDeviceSupportsHaptics(bool supported) { State().supported = supported; }
bool HapticFeedback::deviceSupportsHaptics() { return State().supported; }
void HapticFeedback::Reset() {
  State().created = 0;
  State().pulses.clear();
  State().supported = true;
}

}  // namespace rb
