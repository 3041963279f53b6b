/*
 * Holds the node positions and their names as two parallel tables, and limits stick input to the
 * unit disc.
 */
#include "gestures/NubblyInput.h"

#include <cmath>

namespace Nubbly::Utilities {

const std::array<Vector2, NubblyInput::kNodeCount>& NubblyInput::NodeTable() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const std::array<Vector2, kNodeCount> table = {
      NodeOrigin(),        NodeOuterLeft(),     NodeOuterRight(),     NodeOuterUp(),
      NodeOuterDown(),     NodeOuterUpLeft(),   NodeOuterUpRight(),   NodeOuterDownLeft(),
      NodeOuterDownRight(), NodeInnerLeft(),    NodeInnerRight(),     NodeInnerUp(),
      NodeInnerDown(),     NodeInnerUpLeft(),   NodeInnerUpRight(),   NodeInnerDownLeft(),
      NodeInnerDownRight(),
  };
  return table;
}

const std::array<const char*, NubblyInput::kNodeCount>& NubblyInput::NodeNames() {
  // Must keep the order of NodeTable, because a name belongs to the node at the same index.
  static const std::array<const char*, kNodeCount> names = {
      "NodeOrigin",         "NodeOuterLeft",     "NodeOuterRight",    "NodeOuterUp",
      "NodeOuterDown",      "NodeOuterUpLeft",   "NodeOuterUpRight",  "NodeOuterDownLeft",
      "NodeOuterDownRight", "NodeInnerLeft",     "NodeInnerRight",    "NodeInnerUp",
      "NodeInnerDown",      "NodeInnerUpLeft",   "NodeInnerUpRight",  "NodeInnerDownLeft",
      "NodeInnerDownRight",
  };
  return names;
}

std::vector<Vector2> NubblyInput::AllNodes() {
  const auto& table = NodeTable();
  return std::vector<Vector2>(table.begin(), table.end());
}

Vector2 NubblyInput::ClampInputToCircle(Vector2 input) {
  // An input of (3, 4) has length 5 and becomes (0.6, 0.8), keeping its direction. A zero input
  // never reaches the division, since its length is not above 1.
  const float length = std::sqrt(input.x * input.x + input.y * input.y);
  if (length > 1.0f) {
    return Vector2{input.x / length, input.y / length};
  }
  return input;
}

}  // namespace Nubbly::Utilities
