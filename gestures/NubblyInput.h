#pragma once
// Stick-space vocabulary of the gesture recogniser: the seventeen nodes on the
// stick disc and the clamp that keeps raw axes inside the unit disc.
#include <array>
#include <vector>

#include "engine/Math.h"
#include "engine/Prelude.h"

namespace Nubbly::Utilities {

// Static members only; never instantiated.
class NubblyInput {
 public:
  NubblyInput() = delete;

  // Both coordinate magnitudes of a corner node. Deliberately 0.35 / 0.7 rather
  // than 0.3536 / 0.7071: paths are compared bit for bit, so authored content
  // and the table must agree on these exact single-precision values.
  static constexpr float c_innerCorner = 0.35f;
  static constexpr float c_outerCorner = 0.7f;

  static Vector2 NodeOrigin() { return {0.0f, 0.0f}; }
  static Vector2 NodeOuterLeft() { return {-1.0f, 0.0f}; }
  static Vector2 NodeOuterRight() { return {1.0f, 0.0f}; }
  static Vector2 NodeOuterUp() { return {0.0f, 1.0f}; }
  static Vector2 NodeOuterDown() { return {0.0f, -1.0f}; }
  static Vector2 NodeOuterUpLeft() { return {-c_outerCorner, c_outerCorner}; }
  static Vector2 NodeOuterUpRight() { return {c_outerCorner, c_outerCorner}; }
  static Vector2 NodeOuterDownLeft() { return {-c_outerCorner, -c_outerCorner}; }
  static Vector2 NodeOuterDownRight() { return {c_outerCorner, -c_outerCorner}; }
  static Vector2 NodeInnerLeft() { return {-0.5f, 0.0f}; }
  static Vector2 NodeInnerRight() { return {0.5f, 0.0f}; }
  static Vector2 NodeInnerUp() { return {0.0f, 0.5f}; }
  static Vector2 NodeInnerDown() { return {0.0f, -0.5f}; }
  static Vector2 NodeInnerUpLeft() { return {-c_innerCorner, c_innerCorner}; }
  static Vector2 NodeInnerUpRight() { return {c_innerCorner, c_innerCorner}; }
  static Vector2 NodeInnerDownLeft() { return {-c_innerCorner, -c_innerCorner}; }
  static Vector2 NodeInnerDownRight() { return {c_innerCorner, -c_innerCorner}; }

  static constexpr int kNodeCount = 17;

  // A fresh list on every call, in table order (the nearest-node tie-break
  // order), so callers may keep or modify it.
  static std::vector<Vector2> AllNodes();

  // The same nodes without building a list, for per-frame searches.
  static const std::array<Vector2, kNodeCount>& NodeTable();

  // Property names of the table, index for index ("NodeOrigin", ...).
  static const std::array<const char*, kNodeCount>& NodeNames();

  // Scales an input longer than 1 back to length 1; shorter inputs (and inputs
  // of length exactly 1) pass unchanged.
  static Vector2 ClampInputToCircle(Vector2 input);
  static Vector2 ClampInputToCircle(float xAxis, float yAxis) { return ClampInputToCircle(Vector2{xAxis, yAxis}); }
};

// Kept as an empty type so the recogniser's vocabulary is complete.
class NubblyMath {
 public:
  NubblyMath() = default;
};

}  // namespace Nubbly::Utilities
