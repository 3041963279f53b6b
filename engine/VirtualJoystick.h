#pragma once
// The on-screen joystick (tagged "Joystick" in scenes). Its Direction is the
// input driver's stick (Input::stick()) unless code has set one.
#include "engine/GameObject.h"

namespace rb {

class VirtualJoystick : public Component {
  RB_COMPONENT(VirtualJoystick)
 public:
  float deadZone = 0.0f;     // magnitudes below this read as zero
  float handleRange = 1.0f;  // knob travel in handle units (drawing only)

  // In the unit disc.
  Vector2 Direction() const;
  float Horizontal() const { return Direction().x; }
  float Vertical() const { return Direction().y; }
  // Overrides the driver until ClearDirection().
  void SetDirection(const Vector2& d);
  void ClearDirection() { overridden_ = false; }
  bool overridden() const { return overridden_; }

  static void Reflect(TypeBuilder<VirtualJoystick>& t);

 private:
  Vector2 direction_{0, 0};
  bool overridden_ = false;
};

}  // namespace rb
