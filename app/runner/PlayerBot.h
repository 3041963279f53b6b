#pragma once
// A built-in player that uses only what a person has: the stick and the keys.
// It watches the screen (the fighters' positions), walks toward the closest
// opponent, winds up and throws strikes when in reach, now and then backs off,
// and now and then draws one of the level's stick gestures (the special moves
// a player learns from the practice screen), node by node, through the stick.
// Deterministic for a seed.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Prelude.h"

class PlayerBot : public InputDriver {
 public:
  PlayerBot(Engine& engine, uint64_t seed);
  void Poll(InputFrame& next, double time, long long frame) override;

  float reach = 1.6f;       // distance along the fighting line at which it strikes
  float holdMin = 0.25f;    // wind-up time of a strike, seconds
  float holdMax = 0.5f;
  float restMin = 0.2f;     // pause after a strike
  float restMax = 0.7f;
  float backOffChance = 0.15f;
  float gestureChance = 0.3f;    // in reach: draw a gesture instead of a strike
  float nodeSeconds = 0.05f;     // time the stick rests on each node of a gesture

 private:
  enum class Mode { Approach, WindUp, Rest, BackOff, Gesture };
  float Uniform(float a, float b);
  int Pick(int count);
  // Picks one of the gestures the level's detector knows; false when none.
  bool StartGesture(double time);
  Engine& engine_;
  std::mt19937_64 rng_;
  Mode mode_ = Mode::Approach;
  double modeUntil_ = 0;
  KeyCode strikeKey_ = KeyCode::E;
  std::vector<Vector2> gesture_;  // the stick positions still to draw, then the centre
  size_t gestureStep_ = 0;
};
