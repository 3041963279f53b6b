#pragma once
// User-interface state, kept headless (drawn later by a viewer): rectangle size,
// image, text, button, line drawing and canvas. Game code and state machines set
// these; tests and traces read them.
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"

namespace rb {

// RGBA in [0, 1]. Scene data: [r, g, b], [r, g, b, a] or "#RRGGBB" / "#RRGGBBAA".
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  static Color White() { return {1, 1, 1, 1}; }
  static Color Black() { return {0, 0, 0, 1}; }
  static Color Clear() { return {0, 0, 0, 0}; }
};

template <>
struct FieldTraits<Color> {
  static std::string TypeName() { return "Color"; }
  static void Read(const Json& j, Color& out, LoadContext& ctx);
  static Json Write(const Color& c, const SaveContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
  static bool ToValue(const Color& c, Value& out) { out = Value(Vector3(c.r, c.g, c.b)); return true; }
  static bool FromValue(const Value& v, Color& out) {
    const Vector3 p = v.AsVector3();
    out.r = p.x; out.g = p.y; out.b = p.z;
    return true;
  }
};

// The size of a screen rectangle (pixels) and its position relative to its anchor.
class RectTransform : public Component {
  RB_COMPONENT(RectTransform)
 public:
  Vector2 sizeDelta{100, 100};
  Vector2 anchoredPosition{0, 0};
  Vector2 pivot{0.5f, 0.5f};
  float width() const { return sizeDelta.x; }
  float height() const { return sizeDelta.y; }
  void SetWidth(float w) { sizeDelta.x = w; }
  void SetHeight(float h) { sizeDelta.y = h; }
  void SetSizeDelta(const Vector2& s) { sizeDelta = s; }
  static void Reflect(TypeBuilder<RectTransform>& t);
};

// A sprite by name. fillAmount in [0, 1] is how much of a filled image shows (bars).
class Image : public Component {
  RB_COMPONENT(Image)
 public:
  std::string sprite;
  Color color;
  float fillAmount = 1.0f;
  bool raycastTarget = true;
  void SetSprite(std::string name) { sprite = std::move(name); }
  void SetFillAmount(float f) { fillAmount = Clamp01(f); }
  void SetAlpha(float a) { color.a = Clamp01(a); }
  static void Reflect(TypeBuilder<Image>& t);
};

class Text : public Component {
  RB_COMPONENT(Text)
 public:
  std::string text;
  Color color;
  int fontSize = 14;
  void SetText(std::string t) { text = std::move(t); }
  void SetAlpha(float a) { color.a = Clamp01(a); }
  static void Reflect(TypeBuilder<Text>& t);
};

// A press target. Click() (or a pointer press on the object) does nothing while
// not interactable or inactive; otherwise it runs, in order: the code listeners,
// the operation by name (onClickMethod on onClickTarget, default this object) and
// the state-machine event clickEvent sent to the machines on this object.
class Button : public Component {
  RB_COMPONENT(Button)
 public:
  bool interactable = true;
  Handle<GameObject> onClickTarget;
  std::string onClickMethod;
  std::string onClickArgument;  // empty: the operation takes no argument
  std::string clickEvent;

  using Listener = std::function<void()>;
  void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  // True when the press was delivered.
  bool Click();
  void SetInteractable(bool v) { interactable = v; }
  int clickCount() const { return clicks_; }

  void OnPointerDown() override { Click(); }
  static void Reflect(TypeBuilder<Button>& t);

 private:
  std::vector<Listener> listeners_;
  int clicks_ = 0;
};

// A polyline through points with a width and a material by name.
class LineRenderer : public Component {
  RB_COMPONENT(LineRenderer)
 public:
  std::vector<Vector3> points;
  float width = 0.1f;  // also widthMultiplier
  std::string material;
  bool useWorldSpace = true;
  bool castShadows = true;
  Color color;

  int positionCount() const { return static_cast<int>(points.size()); }
  // Grows with zero points or drops the last ones.
  void SetPositionCount(int n) { points.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
  void SetPosition(int index, const Vector3& p);
  Vector3 GetPosition(int index) const;
  void SetPositions(const std::vector<Vector3>& ps) { points = ps; }
  void SetWidth(float w) { width = w; }
  static void Reflect(TypeBuilder<LineRenderer>& t);
};

// The root of a screen's user interface.
class Canvas : public Component {
  RB_COMPONENT(Canvas)
 public:
  int sortingOrder = 0;
  Vector2 referenceResolution{1080, 1920};
  // Scale of reference pixels onto the screen (fits the width).
  float scaleFactor() const;
  static void Reflect(TypeBuilder<Canvas>& t);
};

void RegisterUiTypes();

}  // namespace rb
