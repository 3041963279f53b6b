#pragma once
// Pictures of gestures: decoded RGBA pixels and sprites cut from them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Prelude.h"

namespace Nubbly {

struct Texture2D {
  std::string name;  // the image file it was read from; also the name of its sprites
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // width * height * 4 bytes, rows bottom-up
};

struct SpriteRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const SpriteRect&) const = default;
};

struct Sprite {
  std::shared_ptr<const Texture2D> texture;
  SpriteRect rect;
  Vector2 pivot{0.0f, 0.0f};
};

// The whole texture, pivot at (0, 0); none without a texture.
inline std::optional<Sprite> MakeWholeTextureSprite(const std::shared_ptr<const Texture2D>& texture) {
  if (!texture) return std::nullopt;
  Sprite sprite;
  sprite.texture = texture;
  sprite.rect = SpriteRect{0.0f, 0.0f, static_cast<float>(texture->width), static_cast<float>(texture->height)};
  sprite.pivot = Vector2{0.0f, 0.0f};
  return sprite;
}

}  // namespace Nubbly
