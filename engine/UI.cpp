/*
 * Gives the UI components their behaviour and makes them reachable by name. The Reflect functions
 * list fields, read-only properties and methods, and RegisterUiTypes adds the component types to
 * the registry. Colors are read from JSON by FieldTraits<Color>. Button::Click passes a press on
 * to listeners, then to a method found through the same type information, then to state machines.
 */
#include "engine/UI.h"

#include <cstdlib>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/StateMachine.h"

namespace rb {

void FieldTraits<Color>::Read(const Json& j, Color& out, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // Checked in full before parsing, because strtol doesn't report bad digits and would turn "GG"
    // into 0. The search starts at 1 to skip the '#'.
    const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                    s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) ThrowWrongType(ctx, "color [r, g, b(, a)] or \"#RRGGBB(AA)\"", j);
    // Turns two hex digits into 0..1. "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0;
    // with only 7 characters alpha becomes 1.
    auto byte = [&](size_t at) { return static_cast<float>(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
    out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ThrowWrongType(ctx, "color [r, g, b(, a)] or \"#RRGGBB(AA)\"", j);
  // Prefilled with 1, so an array of three numbers gets alpha 1. Numbers are not clamped to 0..1
  // here. `out` is written only after the loop, so an exception on a bad element leaves it
  // unchanged.
  float v[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) ThrowWrongType(ctx, "color [r, g, b(, a)] of numbers", j);
    if (std::string why = JsonToFloating(j[i], v[i]); !why.empty()) {
      // The index is pushed before JsonPath() is read, so the error points at the element and not
      // just at the array.
      ctx.Push(i);
      throw SceneDataError(ctx.JsonPath(), why);
    }
  }
  out = {v[0], v[1], v[2], v[3]};
}

// Width and height are registered with a getter alone; by name they are changed through SetWidth
// and SetHeight, or through sizeDelta.
void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
  t.Field("sizeDelta", &RectTransform::sizeDelta).Help("Width and height in pixels.");
  t.Field("anchoredPosition", &RectTransform::anchoredPosition).Field("pivot", &RectTransform::pivot);
  t.Property("width", [](const RectTransform& r) { return r.width(); });
  t.Property("height", [](const RectTransform& r) { return r.height(); });
  t.Method("SetWidth", &RectTransform::SetWidth).Method("SetHeight", &RectTransform::SetHeight);
}

void Image::Reflect(TypeBuilder<Image>& t) {
  t.Field("sprite", &Image::sprite).Help("Sprite name (empty: none).");
  t.Field("color", &Image::color).Field("fillAmount", &Image::fillAmount).Field("raycastTarget", &Image::raycastTarget);
  t.Method("SetSprite", &Image::SetSprite).Method("SetFillAmount", &Image::SetFillAmount).Method("SetAlpha", &Image::SetAlpha);
}

void Text::Reflect(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text).Field("color", &Text::color).Field("fontSize", &Text::fontSize);
  t.Method("SetText", &Text::SetText).Method("SetAlpha", &Text::SetAlpha);
}

// A refused press returns false before anything is counted or called. True means the press was
// accepted, even if the configured method could not be found, which only logs a warning. Handlers
// run in a fixed order: listeners, onClickMethod, clickEvent.
bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  ++clicks_;
  // Copy: a listener may add or remove listeners.
  const std::vector<Listener> ls = listeners_;
  for (const auto& l : ls) l();
  if (!onClickMethod.empty()) {
    // A target destroyed since it was set is not replaced by this object.
    GameObject* target = onClickTarget.empty() ? gameObject() : onClickTarget.Get();
    if (!target) {
      Log::Warning("Button: the object of '" + onClickMethod + "' was destroyed", gameObject());
    } else {
      bool called = false;
      for (const auto& c : target->components()) {
        // Only the first component that has the method is called, whatever argument type it takes;
        // later ones with the same method are ignored.
        if (!c->GetTypeInfo().FindMethod(onClickMethod)) continue;
        // An empty argument string becomes an empty Value, so a method can't be handed an empty
        // string from here.
        InvokeMethod(*c, onClickMethod, onClickArgument.empty() ? Value() : Value(onClickArgument));
        called = true;
        break;
      }
      if (!called) Log::Warning("Button: no operation '" + onClickMethod + "' on " + target->name, gameObject());
    }
  }
  // The event goes to every state machine on the button's own object, even when onClickTarget
  // names another one.
  if (!clickEvent.empty())
    for (auto* m : gameObject()->GetComponents<StateMachineComponent>()) m->SendEvent(clickEvent);
  return true;
}

void Button::Reflect(TypeBuilder<Button>& t) {
  t.Field("interactable", &Button::interactable);
  t.Field("onClickTarget", &Button::onClickTarget).Help("Object whose operation a press calls (none: this one).");
  t.Field("onClickMethod", &Button::onClickMethod).Help("Operation called on a press (empty: none).");
  t.Field("onClickArgument", &Button::onClickArgument).Help("Its argument (empty: no argument).");
  t.Field("clickEvent", &Button::clickEvent).Help("Event sent to this object's state machines on a press.");
  t.Method("Click", &Button::Click).Method("SetInteractable", &Button::SetInteractable);
}

// Overwrites an existing point only; valid indexes run from 0 to positionCount() - 1, and the list
// doesn't grow here.
void LineRenderer::SetPosition(int index, const Vector3& p) {
  if (index < 0 || index >= positionCount()) {
    Log::Error("LineRenderer: position " + std::to_string(index) + " out of range (count " +
                   std::to_string(positionCount()) + ")",
               gameObject());
    return;
  }
  points[static_cast<size_t>(index)] = p;
}

// Out of range gives the origin without a log entry, so a caller can't tell it from a real point
// at (0, 0, 0).
Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3(0, 0, 0);
  return points[static_cast<size_t>(index)];
}

void LineRenderer::Reflect(TypeBuilder<LineRenderer>& t) {
  t.Field("points", &LineRenderer::points).Field("width", &LineRenderer::width).Help("Line width in world units.");
  t.Field("material", &LineRenderer::material).Field("useWorldSpace", &LineRenderer::useWorldSpace);
  t.Field("castShadows", &LineRenderer::castShadows).Field("color", &LineRenderer::color);
  t.Property("positionCount", [](const LineRenderer& l) { return l.positionCount(); });
  t.Method("SetPositionCount", &LineRenderer::SetPositionCount).Method("SetWidth", &LineRenderer::SetWidth);
}

// Only the width counts: a screen 1920 wide with a reference of 960 gives 2, whatever the heights.
// A reference width of 0 or less gives 1, which also avoids dividing by zero.
float Canvas::scaleFactor() const {
  return referenceResolution.x > 0 ? static_cast<float>(Screen::width()) / referenceResolution.x : 1.0f;
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
  t.Field("sortingOrder", &Canvas::sortingOrder).Field("referenceResolution", &Canvas::referenceResolution);
  t.Property("scaleFactor", [](const Canvas& c) { return c.scaleFactor(); });
}

// Every component type with a Reflect function above is added here. Color is not, since it is a
// field value read through FieldTraits.
void RegisterUiTypes() {
  TypeRegistry::Add<RectTransform>();
  TypeRegistry::Add<Image>();
  TypeRegistry::Add<Text>();
  TypeRegistry::Add<Button>();
  TypeRegistry::Add<LineRenderer>();
  TypeRegistry::Add<Canvas>();
}

}  // namespace rb
