#pragma once
// Keyboard, axis, stick and pointer input. A driver (bot, script, window) fills the
// next frame's state through one interface; game code reads it statically.
#include <bitset>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace rb {

class GameObject;

// Key codes with the engine's numbers (letters are their lower-case ASCII codes).
enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  LeftShift = 304,
  LeftControl = 306,
  Mouse0 = 323,
};

// Key code for a key name ("q", "space", "up", "left shift", ...); None if unknown.
KeyCode KeyCodeFromName(std::string_view name);
std::string KeyName(KeyCode code);

// What the player does in one frame.
struct InputFrame {
  std::vector<KeyCode> heldKeys;
  std::map<std::string, float, std::less<>> axes;  // "Horizontal", "Vertical", "Mouse X", "Mouse Y"
  Vector2 stick{0, 0};                             // on-screen joystick direction
  Vector2 pointerPosition{0, 0};                   // pixels
  bool pointerHeld = false;
  GameObject* pointerPressOn = nullptr;            // object pressed this frame, if any
  bool hasFocus = true;
};

class InputDriver {
 public:
  virtual ~InputDriver() = default;
  // Fills the input of the frame that starts at game time `time` (seconds).
  virtual void Poll(InputFrame& next, double time, long long frame) = 0;
};

class Input {
 public:
  static bool GetKey(std::string_view name);
  static bool GetKey(KeyCode code);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyDown(KeyCode code);
  static bool GetKeyUp(std::string_view name);
  static bool GetKeyUp(KeyCode code);
  // Named axis in [-1, 1]; "Horizontal"/"Vertical" fall back to the arrow keys.
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name) { return GetAxis(name); }
  static Vector2 stick();
  static Vector2 pointerPosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);

  // Engine side: move to the next frame's input.
  static void BeginFrame(const InputFrame& frame);
  static void Reset();

 private:
  static constexpr int kKeys = 512;
  static std::bitset<kKeys>& Held();
  static std::bitset<kKeys>& Previous();
};

}  // namespace rb
