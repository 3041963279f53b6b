#pragma once
// How the gesture screens put gesture pictures and trails on the engine's
// user-interface components. Images refer to sprites by name; a gesture's
// sprite is named after its texture.
#include <optional>
#include <string>

#include "engine/UI.h"
#include "engine/VirtualJoystick.h"
#include "engine/Prelude.h"
#include "gestures/GestureTexture.h"

namespace Nubbly {

// The sprite's name on an image; an absent sprite clears the image.
inline void ShowSprite(Image& image, const std::optional<Sprite>& sprite) {
  image.SetSprite(sprite && sprite->texture ? sprite->texture->name : std::string());
}

inline void AppendLinePoint(LineRenderer& line, const Vector3& p) {
  const int n = line.positionCount();
  line.SetPositionCount(n + 1);
  line.SetPosition(n, p);
}

}  // namespace Nubbly
