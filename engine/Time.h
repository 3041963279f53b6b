#pragma once

namespace rb {
// Static facades over the engine running on the calling thread: its clock and
// its scene's random numbers.

// Time of the current engine. Inside a fixed step, deltaTime() is the fixed step.
class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float timeScale();
  static void SetTimeScale(float scale);
  static float time();                  // game time (scaled), seconds
  static double timeAsDouble();
  static float fixedTime();
  static float unscaledTime();
  static float realtimeSinceStartup();  // real time since start-up (unscaled in headless runs)
  static double realtimeAsDouble();
  static long long frameCount();
  static bool inFixedTimeStep();
};

// Uniform random numbers of the current scene.
class Random {
 public:
  static float Range(float a, float b) { return Float(a, b); }
  static float Float(float a, float b);  // closed interval [a, b]
  static int Int(int a, int b);          // {a, ..., b}, both ends included
  static float value();
};

}  // namespace rb
