/*
 * Forwards static time and random-number calls to the running engine: clock calls go through
 * ClockRef() to its Clock, random draws to the generator of its scene. No copy is kept here, so a
 * value set through a setter shows in the next read.
 */
#include "engine/Time.h"

#include "engine/Engine.h"

namespace rb {

static Engine::Clock& ClockRef() { return Engine::Get().clock(); }

float Time::deltaTime() {
  const auto& c = ClockRef();
  return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
float Time::unscaledDeltaTime() { return ClockRef().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return ClockRef().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float s) { ClockRef().fixedDeltaTime = s; }
float Time::timeScale() { return ClockRef().timeScale; }
// Clamps negative scales to 0, so SetTimeScale(-2) stores 0.
void Time::SetTimeScale(float s) { ClockRef().timeScale = s < 0 ? 0 : s; }
float Time::time() { return static_cast<float>(timeAsDouble()); }
// Switches clocks on the same flag as deltaTime(), so both agree within a fixed step. time()
// narrows this result to float.
double Time::timeAsDouble() {
  const auto& c = ClockRef();
  return c.inFixedStep ? c.fixedTime : c.time;
}
float Time::fixedTime() { return static_cast<float>(ClockRef().fixedTime); }
float Time::unscaledTime() { return static_cast<float>(ClockRef().realtime); }
float Time::realtimeSinceStartup() { return static_cast<float>(ClockRef().realtime); }
double Time::realtimeAsDouble() { return ClockRef().realtime; }
long long Time::frameCount() { return ClockRef().frameCount; }
bool Time::inFixedTimeStep() { return ClockRef().inFixedStep; }

float Random::Float(float a, float b) { return Engine::Get().scene().random().Float(a, b); }
int Random::Int(int a, int b) { return Engine::Get().scene().random().Int(a, b); }
float Random::value() { return Engine::Get().scene().random().Value(); }

}  // namespace rb
