#pragma once
// Maps the raw draws of a 64-bit generator onto ranges with fixed arithmetic of
// our own, so a seed gives the same numbers with every compiler and standard
// library (the standard distributions leave their algorithms to the library).
#include <cstdint>

namespace rb {

namespace random_draws {

// High 64 bits of the 128-bit product a * b.
inline uint64_t MulHigh(uint64_t a, uint64_t b, uint64_t& low) {
#ifdef __SIZEOF_INT128__
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  low = static_cast<uint64_t>(p);
  return static_cast<uint64_t>(p >> 64);
#else
  const uint64_t aLo = a & 0xffffffffu, aHi = a >> 32, bLo = b & 0xffffffffu, bHi = b >> 32;
  const uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  const uint64_t mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
  low = (mid << 32) | (ll & 0xffffffffu);
  return hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
#endif
}

// Uniform in [0, range) for range >= 1, without bias: the draw scaled by
// multiplication, redrawn while it falls in the short slice that would favour
// some results (Lemire's method).
template <class Generator>
uint64_t Below(Generator& g, uint64_t range) {
  uint64_t low;
  uint64_t high = MulHigh(static_cast<uint64_t>(g()), range, low);
  if (low < range) {
    const uint64_t threshold = (0 - range) % range;
    while (low < threshold) high = MulHigh(static_cast<uint64_t>(g()), range, low);
  }
  return high;
}

// Uniform integer in {a, ..., b} (a <= b).
template <class Generator>
int IntInclusive(Generator& g, int a, int b) {
  const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a)) + 1;
  return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(Below(g, range)));
}

// Uniform float in [0, 1): one 64-bit draw rounded to a float and scaled by
// 2^-64; the rare draw that rounds up to 1 gives the largest float below 1.
template <class Generator>
float UnitFloat(Generator& g) {
  const float u = static_cast<float>(static_cast<uint64_t>(g())) * 0x1p-64f;
  return u < 1.0f ? u : 0x1.fffffep-1f;
}

// Uniform float in [a, b).
template <class Generator>
float FloatBetween(Generator& g, float a, float b) {
  return UnitFloat(g) * (b - a) + a;
}

}  // namespace random_draws

}  // namespace rb
