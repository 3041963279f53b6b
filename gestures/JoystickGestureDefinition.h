#pragma once
// A gesture as authored content: a name, a group label, an ordered path over the
// stick disc and an optional picture. Shared, read-only data.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Prelude.h"
#include "gestures/GestureTexture.h"

namespace Nubbly {

class JoystickGestureDefinition {
 public:
  std::string gestureName;
  std::string gestureGroup = "Uncategorized";
  std::vector<Vector2> gesturePath;
  std::shared_ptr<const Texture2D> gestureTexture;

  // A new sprite over the whole texture with its pivot at the bottom-left
  // corner on every read; none without a texture.
  std::optional<Sprite> gestureSprite() const { return MakeWholeTextureSprite(gestureTexture); }
};

using GestureDefinitionRef = std::shared_ptr<const JoystickGestureDefinition>;

}  // namespace Nubbly
