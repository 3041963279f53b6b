/*
 * Steers the player's fighter with a state machine that advances on Poll. A call finds the nearest
 * living opponent along z, then mode_ decides what goes into the frame. Approach leads to WindUp
 * or Gesture, WindUp to Rest or BackOff, Gesture to Rest, and Rest and BackOff return to Approach.
 * modeUntil_ is the deadline of the timed modes, on the clock of Poll's time. All chance comes
 * from rng_, so an added, dropped or reordered draw shifts the later choices of the same seed.
 */
#include "app/runner/PlayerBot.h"

#include <algorithm>
#include <cmath>

#include "combat/HitController.h"
#include "engine/RandomDraws.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"
#include "gestures/ContinuousJoystickGestureChecker.h"

PlayerBot::PlayerBot(Engine& engine, uint64_t seed) : engine_(engine), rng_(seed * 0x9E3779B97F4A7C15ull + 17) {}

float PlayerBot::Uniform(float a, float b) { return random_draws::FloatBetween(rng_, a, b); }

int PlayerBot::Pick(int count) { return random_draws::IntInclusive(rng_, 0, count - 1); }

// A false return leaves mode_ and gesture_ as they were, so Poll goes on to a strike in the same
// call. A pick that turns out to have no path has still used up a draw.
bool PlayerBot::StartGesture(double time) {
  auto* detector = engine_.scene().FindObjectOfType<Nubbly::ContinuousJoystickGestureChecker>();
  if (!detector || detector->gesturesToDetect.empty()) return false;
  const auto& gestures = detector->gesturesToDetect;
  const Nubbly::GestureDefinitionRef& g = gestures[static_cast<size_t>(Pick(static_cast<int>(gestures.size())))];
  if (!g || g->gesturePath.empty()) return false;
  gesture_ = g->gesturePath;
  // Back to the centre afterwards: leaving the last node is what confirms the gesture.
  gesture_.push_back(Vector2(0, 0));
  gestureStep_ = 0;
  mode_ = Mode::Gesture;
  modeUntil_ = time + nodeSeconds;
  return true;
}

namespace {
bool Dead(GameObject* o) {
  auto* h = o ? o->GetComponent<HitController>() : nullptr;
  return h && h->dead;
}
Vector3 Where(GameObject* o) {
  auto* r = o->GetComponent<RagdollCharacter>();
  return r ? r->COM : o->transform().position();
}
}  // namespace

void PlayerBot::Poll(InputFrame& next, double time, long long) {
  Scene& scene = engine_.scene();
  GameObject* me = scene.FindWithTag("Player");
  // Once the fight is over (no fighter of ours, or no living opponent) the hand
  // leaves the stick: the stick keeps whatever it was last given.
  if (!me || Dead(me)) {
    next.stick = {0.0f, 0.0f};
    return;
  }
  GameObject* target = nullptr;
  float best = 1e30f;
  for (const char* tag : {"Enemy", "Boss"})
    for (GameObject* e : scene.FindGameObjectsWithTag(tag)) {
      if (!e->GetComponent<RagdollCharacter>() || Dead(e)) continue;
      const float d = std::fabs(Where(e).z - Where(me).z);
      // The strict comparison keeps the first of two equally near opponents, and Enemy is searched
      // before Boss.
      if (d < best) {
        best = d;
        target = e;
      }
    }
  if (!target) {
    next.stick = {0.0f, 0.0f};
    return;
  }
  const float dz = Where(target).z - Where(me).z;
  // In Approach, a dz of -2.4 gives toward -1 and dist 2.4, beyond the default reach of 1.6, so
  // the stick goes to {-1, 0}.
  const float toward = dz >= 0 ? 1.0f : -1.0f;
  const float dist = std::fabs(dz);

  switch (mode_) {
    case Mode::Approach:
      if (dist > reach) {
        next.stick = {toward, 0.0f};
        return;
      }
      // In reach: now and then a special move, drawn on the stick ...
      if (random_draws::UnitFloat(rng_) < gestureChance && StartGesture(time)) {
        next.stick = gesture_[0];
        return;
      }
      // ... else wind up one of the four strikes.
      {
        static const KeyCode kStrikes[] = {KeyCode::E, KeyCode::Q, KeyCode::C, KeyCode::Z};
        strikeKey_ = kStrikes[Pick(4)];
      }
      mode_ = Mode::WindUp;
      modeUntil_ = time + Uniform(holdMin, holdMax);
      next.heldKeys.push_back(strikeKey_);
      return;
    case Mode::WindUp:
      // The key is pushed again on each poll before the deadline; the first poll at or past it
      // pushes nothing, and that gap is the release.
      if (time < modeUntil_) {
        next.heldKeys.push_back(strikeKey_);
        return;
      }
      // Releasing the key throws the strike.
      if (Uniform(0.0f, 1.0f) < backOffChance) {
        mode_ = Mode::BackOff;
        modeUntil_ = time + Uniform(0.3f, 0.6f);
      } else {
        mode_ = Mode::Rest;
        modeUntil_ = time + Uniform(restMin, restMax);
      }
      return;
    case Mode::Rest:
      if (time >= modeUntil_) mode_ = Mode::Approach;
      return;
    case Mode::BackOff:
      next.stick = {-toward, 0.0f};
      if (time >= modeUntil_) mode_ = Mode::Approach;
      return;
    case Mode::Gesture:
      // At most one node is passed per poll, so a long frame cannot skip one. Three nodes plus the
      // centre make steps 0 to 3, and reaching step 4 ends the gesture.
      if (time >= modeUntil_) {
        ++gestureStep_;
        modeUntil_ = time + nodeSeconds;
      }
      if (gestureStep_ >= gesture_.size()) {
        mode_ = Mode::Rest;
        modeUntil_ = time + Uniform(restMin, restMax);
        return;
      }
      next.stick = gesture_[gestureStep_];
      return;
  }
}
