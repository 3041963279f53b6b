/*
 * Describes a button and a rectangle to the engine's type system and turns a button press into a
 * call by name on a component of another object.
 */
#include "services/ServiceWidgets.h"

#include "engine/Log.h"

namespace StudioBrisko {

void UiButton::Reflect(TypeBuilder<UiButton>& t) {
  t.TypeHelp("A pressable button; a press calls an operation by name.");
  t.Field("interactable", &UiButton::interactable);
  t.Field("onClickTarget", &UiButton::onClickTarget).Help("Object whose component receives the press.");
  t.Field("onClickMethod", &UiButton::onClickMethod).Help("Operation called on a press.");
  t.Field("onClickArgument", &UiButton::onClickArgument).Help("Argument of the operation (empty: none).");
  t.Method("Click", &UiButton::Click);
}

bool UiButton::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  if (!onClickTarget || onClickMethod.empty()) return false;
  // Empty text becomes an empty Value, so an operation cannot be given an empty string from here.
  const Value arg = onClickArgument.empty() ? Value() : Value(onClickArgument);
  for (const auto& c : onClickTarget->components()) {
    // The first component that has the operation decides the result; later ones with the same
    // operation are not tried, even when the call returns false.
    if (c->GetTypeInfo().FindMethod(onClickMethod)) return InvokeMethod(*c, onClickMethod, arg);
  }
  Log::Warning("UiButton: no component of '" + onClickTarget->name + "' has an operation " + onClickMethod, gameObject());
  return false;
}

void UiRect::Reflect(TypeBuilder<UiRect>& t) {
  t.TypeHelp("A screen rectangle (pixels).");
  t.Field("width", &UiRect::width);
  t.Field("height", &UiRect::height);
}

}  // namespace StudioBrisko
