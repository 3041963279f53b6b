/*
 * Picks the stick vector, set by code or read from Input, and shapes it on every read, so a
 * changed deadZone applies at once.
 */
#include "engine/VirtualJoystick.h"

#include "engine/Input.h"

namespace rb {

namespace {
Vector2 Shape(Vector2 d, float deadZone) {
  const float m = Length(d);
  // The negated test also sends NaN to zero. Lengths past the dead zone are not rescaled; only
  // those above 1 shrink: (3, 4) becomes (0.6, 0.8).
  if (!(m > deadZone) || m == 0.0f) return Vector2(0, 0);
  return m > 1.0f ? d / m : d;
}
}  // namespace

Vector2 VirtualJoystick::Direction() const { return Shape(overridden_ ? direction_ : Input::stick(), deadZone); }

void VirtualJoystick::SetDirection(const Vector2& d) {
  direction_ = d;
  overridden_ = true;
}

void VirtualJoystick::Reflect(TypeBuilder<VirtualJoystick>& t) {
  t.Field("deadZone", &VirtualJoystick::deadZone).Field("handleRange", &VirtualJoystick::handleRange);
  t.Property("horizontal", [](const VirtualJoystick& j) { return j.Horizontal(); });
  t.Property("vertical", [](const VirtualJoystick& j) { return j.Vertical(); });
  t.Method("ClearDirection", &VirtualJoystick::ClearDirection);
}

}  // namespace rb
