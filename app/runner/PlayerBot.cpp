#include "app/runner/PlayerBot.h"

#include <cmath>

#include "combat/HitController.h"
#include "engine/RandomDraws.h"
#include "fighter/RagdollCharacter.h"

PlayerBot::PlayerBot(Engine& engine, uint64_t seed) : engine_(engine), rng_(seed * 0x9E3779B97F4A7C15ull + 17) {}

float PlayerBot::Uniform(float a, float b) { return random_draws::FloatBetween(rng_, a, b); }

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
  if (!me || Dead(me)) return;
  GameObject* target = nullptr;
  float best = 1e30f;
  for (const char* tag : {"Enemy", "Boss"})
    for (GameObject* e : scene.FindGameObjectsWithTag(tag)) {
      if (!e->GetComponent<RagdollCharacter>() || Dead(e)) continue;
      const float d = std::fabs(Where(e).z - Where(me).z);
      if (d < best) {
        best = d;
        target = e;
      }
    }
  if (!target) return;
  const float dz = Where(target).z - Where(me).z;
  const float toward = dz >= 0 ? 1.0f : -1.0f;
  const float dist = std::fabs(dz);

  switch (mode_) {
    case Mode::Approach:
      if (dist > reach) {
        next.stick = {toward, 0.0f};
        return;
      }
      // In reach: wind up one of the four strikes.
      {
        static const KeyCode kStrikes[] = {KeyCode::E, KeyCode::Q, KeyCode::C, KeyCode::Z};
        strikeKey_ = kStrikes[random_draws::IntInclusive(rng_, 0, 3)];
      }
      mode_ = Mode::WindUp;
      modeUntil_ = time + Uniform(holdMin, holdMax);
      next.heldKeys.push_back(strikeKey_);
      return;
    case Mode::WindUp:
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
  }
}
