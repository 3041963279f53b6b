#pragma once
// Uniform random numbers of one scene, from a seeded 64-bit generator: the same
// seed gives the same numbers on every platform (see RandomDraws.h).
#include <cstdint>
#include <random>

namespace rb {

class SceneRandom {
 public:
  explicit SceneRandom(uint64_t seed = 1) : gen_(seed) {}
  void Seed(uint64_t seed) { gen_.seed(seed); }
  float Float(float a, float b);  // uniform in the closed interval [a, b]
  int Int(int a, int b);          // uniform in {a, ..., b}
  float Value() { return Float(0.0f, 1.0f); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace rb
