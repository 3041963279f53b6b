#pragma once
// The window's input driver: it hands the engine, once per frame, what the
// mouse and keyboard did, through the same InputDriver interface the headless
// bot and scripts use. The on-screen joystick is a drag in the lower-left part
// of the window: the press point is the stick's centre and a drag of one stick
// radius is full deflection.
#include <vector>

#include "engine/Input.h"
#include "engine/Prelude.h"

namespace viewer {

class DragStick {
 public:
  // Window size in pixels (top-left origin).
  void SetWindow(int width, int height);
  bool InArea(float x, float y) const;
  float radius() const { return radius_; }

  // True when the press starts a drag (it was inside the area).
  bool Press(float x, float y);
  void Move(float x, float y);
  void Release();
  bool active() const { return active_; }
  Vector2 origin() const { return origin_; }
  // In the unit disc; up on the screen is +y.
  Vector2 direction() const { return direction_; }

 private:
  int width_ = 1280, height_ = 720;
  float radius_ = 100.0f;
  bool active_ = false;
  Vector2 origin_{0, 0};
  Vector2 direction_{0, 0};
};

class WindowInput : public InputDriver {
 public:
  void SetWindow(int width, int height) {
    stick_.SetWindow(width, height);
    height_ = height;
  }
  DragStick& stick() { return stick_; }
  const DragStick& stick() const { return stick_; }

  void KeyDown(KeyCode k);
  void KeyUp(KeyCode k);
  void ReleaseAll();
  const std::vector<KeyCode>& heldKeys() const { return held_; }
  // Pointer in window pixels (top-left origin); the engine gets bottom-left.
  void PointerMove(float x, float y, float dx, float dy, bool orbiting);
  void PointerButton(bool down) { pointerHeld_ = down; }
  // A press on a scene object (a button of the game's interface), delivered
  // with the next frame.
  void PressObject(GameObject* o) { pressOn_ = o; }
  void SetFocus(bool f) { focus_ = f; }
  // A driver of the run's own (bot or script) polled first; the window adds to it.
  void SetInner(InputDriver* inner) { inner_ = inner; }

  void Poll(InputFrame& next, double time, long long frame) override;

 private:
  DragStick stick_;
  InputDriver* inner_ = nullptr;
  int height_ = 720;
  std::vector<KeyCode> held_;
  Vector2 pointer_{0, 0};
  Vector2 mouseDelta_{0, 0};
  bool pointerHeld_ = false;
  GameObject* pressOn_ = nullptr;
  bool focus_ = true;
};

// Key code of an SDL key; None for keys the game has no name for.
KeyCode KeyFromSdl(int sdlKey);

}  // namespace viewer
