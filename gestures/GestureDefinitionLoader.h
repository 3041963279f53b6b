#pragma once
// Reads gesture definitions from a JSON document: an array of objects with
// "gestureName", optional "gestureGroup", "gesturePath" (points as [x, y] pairs
// or node names such as "NodeInnerRight") and an optional "gestureTexture"
// (a PNG path relative to the document).
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Prelude.h"
#include "gestures/JoystickGestureDefinition.h"

namespace Nubbly {

// One line naming the file, the place in it and what is wrong.
class GestureFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws GestureFileError; returns nothing half read.
std::vector<GestureDefinitionRef> LoadGestureDefinitions(const std::string& path);
// `sourceName` names the text in errors; `baseDirectory` resolves texture paths.
std::vector<GestureDefinitionRef> ParseGestureDefinitions(const std::string& text, const std::string& sourceName,
                                                          const std::string& baseDirectory);

// The table node with this property name, if any ("NodeOuterUpRight", ...).
std::optional<Vector2> NodeByName(const std::string& name);
// True when `point` is bit-for-bit one of the seventeen table nodes.
bool IsTableNode(Vector2 point);

// Decodes a PNG (or any format the image reader knows) into bottom-up RGBA rows.
std::shared_ptr<const Texture2D> LoadTexture(const std::string& path, std::string* error);

}  // namespace Nubbly
