#pragma once
// The user-interface pieces the gesture screens use: an image showing a
// sprite, a text label, a line drawer for the trail and the on-screen joystick.
// The screens reach them only through the names and helpers below.
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "gestures/GestureTexture.h"

namespace Nubbly::widgets {

// Stand-ins until the engine's user-interface layer provides these.
class Image : public Component {
  RB_COMPONENT(Image)

 public:
  static void Reflect(TypeBuilder<Image>&) {}
  std::optional<Sprite> sprite;
};

class Text : public Component {
  RB_COMPONENT(Text)

 public:
  static void Reflect(TypeBuilder<Text>& t) { t.Field("text", &Text::text); }
  std::string text;
};

class LineRenderer : public Component {
  RB_COMPONENT(LineRenderer)

 public:
  static void Reflect(TypeBuilder<LineRenderer>& t) {
    t.Field("material", &LineRenderer::material).Field("widthMultiplier", &LineRenderer::widthMultiplier);
  }
  bool castShadows = true;
  std::string material;
  float widthMultiplier = 1.0f;
  std::vector<Vector3> positions;
};

class VirtualJoystick : public Component {
  RB_COMPONENT(VirtualJoystick)

 public:
  static void Reflect(TypeBuilder<VirtualJoystick>&) {}
  Vector2 Direction() const { return direction; }
  Vector2 direction{0, 0};
};

inline void ShowSprite(Image& image, std::optional<Sprite> sprite) { image.sprite = std::move(sprite); }
inline void SetLabel(Text& label, const std::string& text) { label.text = text; }
inline Vector2 DirectionOf(const VirtualJoystick& joystick) { return joystick.Direction(); }

inline void PrepareTrail(LineRenderer& line, const std::string& material, float width) {
  line.castShadows = false;
  line.positions.clear();
  line.material = material;
  line.widthMultiplier = width;
}
inline void ClearTrail(LineRenderer& line) { line.positions.clear(); }
inline void SetTrailToOnePoint(LineRenderer& line, const Vector3& p) { line.positions.assign(1, p); }
inline void AppendTrailPoint(LineRenderer& line, const Vector3& p) { line.positions.push_back(p); }
inline std::size_t TrailPointCount(const LineRenderer& line) { return line.positions.size(); }

}  // namespace Nubbly::widgets
