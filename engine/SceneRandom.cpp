#include "engine/SceneRandom.h"

#include <utility>

#include "engine/RandomDraws.h"

namespace rb {

float SceneRandom::Float(float a, float b) {
  if (a > b) std::swap(a, b);
  // 24 random bits map exactly onto [0, 1] with both ends reachable.
  const uint64_t bits = gen_() >> 40;
  const float u = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
  return a + (b - a) * u;
}

int SceneRandom::Int(int a, int b) {
  if (a > b) std::swap(a, b);
  return random_draws::IntInclusive(gen_, a, b);
}

}  // namespace rb
