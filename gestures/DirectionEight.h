#pragma once
#include <cstdint>

namespace Nubbly {

// The eight compass directions, clockwise from up, plus none.
enum class DirectionEight : std::int32_t {
  None = 0,
  Up = 1,
  UpRight = 2,
  Right = 3,
  DownRight = 4,
  Down = 5,
  DownLeft = 6,
  Left = 7,
  UpLeft = 8,
};

}  // namespace Nubbly
