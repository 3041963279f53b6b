#include "viewer/WindowInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace viewer {

void DragStick::SetWindow(int width, int height) {
  width_ = width;
  height_ = height;
  // Big enough to steer with a thumb or a mouse, small enough to leave the
  // picture free: an eighth of the window height, at least 40 px.
  radius_ = std::max(40.0f, std::round(static_cast<float>(height) / 8.0f));
}

bool DragStick::InArea(float x, float y) const {
  return x >= 0 && x < static_cast<float>(width_) * 0.4f && y > static_cast<float>(height_) * 0.45f &&
         y < static_cast<float>(height_);
}

bool DragStick::Press(float x, float y) {
  if (!InArea(x, y)) return false;
  active_ = true;
  origin_ = {x, y};
  direction_ = {0, 0};
  return true;
}

void DragStick::Move(float x, float y) {
  if (!active_) return;
  Vector2 d((x - origin_.x) / radius_, (origin_.y - y) / radius_);
  const float len = glm::length(d);
  if (len > 1.0f) d /= len;
  direction_ = d;
}

void DragStick::Release() {
  active_ = false;
  direction_ = {0, 0};
}

void WindowInput::KeyDown(KeyCode k) {
  if (k != KeyCode::None && std::find(held_.begin(), held_.end(), k) == held_.end()) held_.push_back(k);
}

void WindowInput::KeyUp(KeyCode k) { held_.erase(std::remove(held_.begin(), held_.end(), k), held_.end()); }

void WindowInput::ReleaseAll() {
  held_.clear();
  stick_.Release();
  pointerHeld_ = false;
}

void WindowInput::PointerMove(float x, float y, float dx, float dy, bool orbiting) {
  pointer_ = {x, y};
  if (orbiting) mouseDelta_ += Vector2(dx, -dy);
  stick_.Move(x, y);
}

void WindowInput::Poll(InputFrame& next, double time, long long frame) {
  if (inner_) inner_->Poll(next, time, frame);
  for (KeyCode k : held_)
    if (std::find(next.heldKeys.begin(), next.heldKeys.end(), k) == next.heldKeys.end()) next.heldKeys.push_back(k);
  // With a bot or script steering, a drag takes the stick over only while it lasts.
  if (!inner_ || stick_.active()) next.stick = stick_.direction();
  next.pointerPosition = {pointer_.x, static_cast<float>(height_) - pointer_.y};
  next.pointerHeld = pointerHeld_;
  next.pointerPressOn = pressOn_;
  next.hasFocus = focus_;
  // Pointer movement turns an orbiting camera rig only while the right button is held.
  if (mouseDelta_.x != 0 || mouseDelta_.y != 0) {
    next.axes["Mouse X"] = mouseDelta_.x * 0.1f;
    next.axes["Mouse Y"] = mouseDelta_.y * 0.1f;
  }
  mouseDelta_ = {0, 0};
  pressOn_ = nullptr;
}

KeyCode KeyFromSdl(int k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(k);
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(k);
  switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    default: return KeyCode::None;
  }
}

}  // namespace viewer
