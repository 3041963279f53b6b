/*
 * Turns per-frame input snapshots into key, axis and pointer queries, and maps key names to codes
 * and back. BeginFrame moves the current state into the previous one and then loads the new
 * snapshot; the down and up queries compare the two. It must therefore run once per frame, before
 * game code reads input. Queries by name resolve to a code first, and an unknown name reads as not
 * held.
 */
#include "engine/Input.h"

#include <algorithm>
#include <cctype>

#include "engine/EngineContext.h"

namespace rb {

namespace {
struct InputStore {
  std::bitset<512> held, previous;
  InputFrame frame;
  bool pointerPrev = false;
};
// Each engine has its own input: engines side by side never read each other's keys.
InputStore& Store() { return EngineContext::Current().Get<InputStore>(); }
std::string Lower(std::string_view s) {
  std::string out(s);
  // The unsigned char cast matters because tolower is undefined for negative values other than
  // EOF.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
int Index(KeyCode c) {
  const int i = static_cast<int>(c);
  // Codes outside the bitset share bit 0, since bitset test and set throw on a position past the
  // end.
  return (i >= 0 && i < 512) ? i : 0;
}
}  // namespace

KeyCode KeyCodeFromName(std::string_view nameIn) {
  const std::string name = Lower(nameIn);
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(c);
    if (c >= '0' && c <= '9') return static_cast<KeyCode>(c);
    if (c == ' ') return KeyCode::Space;
  }
  // Several names may share a code: "enter" and "return" both give Return, while KeyName gives
  // back only "return".
  static const std::pair<const char*, KeyCode> kNames[] = {
      {"space", KeyCode::Space},           {"up", KeyCode::UpArrow},
      {"down", KeyCode::DownArrow},        {"left", KeyCode::LeftArrow},
      {"right", KeyCode::RightArrow},      {"uparrow", KeyCode::UpArrow},
      {"downarrow", KeyCode::DownArrow},   {"leftarrow", KeyCode::LeftArrow},
      {"rightarrow", KeyCode::RightArrow}, {"escape", KeyCode::Escape},
      {"return", KeyCode::Return},         {"enter", KeyCode::Return},
      {"tab", KeyCode::Tab},               {"backspace", KeyCode::Backspace},
      {"left shift", KeyCode::LeftShift},  {"left ctrl", KeyCode::LeftControl},
      {"mouse 0", KeyCode::Mouse0},
  };
  for (const auto& [n, code] : kNames)
    if (name == n) return code;
  return KeyCode::None;
}

std::string KeyName(KeyCode code) {
  const int i = static_cast<int>(code);
  if ((i >= 'a' && i <= 'z') || (i >= '0' && i <= '9')) return std::string(1, static_cast<char>(i));
  switch (code) {
    case KeyCode::Space: return "space";
    case KeyCode::UpArrow: return "up";
    case KeyCode::DownArrow: return "down";
    case KeyCode::LeftArrow: return "left";
    case KeyCode::RightArrow: return "right";
    case KeyCode::Escape: return "escape";
    case KeyCode::Return: return "return";
    case KeyCode::Tab: return "tab";
    case KeyCode::Backspace: return "backspace";
    case KeyCode::LeftShift: return "left shift";
    case KeyCode::LeftControl: return "left ctrl";
    case KeyCode::Mouse0: return "mouse 0";
    default: return "none";
  }
}

std::bitset<512>& Input::Held() { return Store().held; }
std::bitset<512>& Input::Previous() { return Store().previous; }

bool Input::GetKey(KeyCode code) { return code != KeyCode::None && Held().test(Index(code)); }
bool Input::GetKey(std::string_view name) { return GetKey(KeyCodeFromName(name)); }
bool Input::GetKeyDown(KeyCode code) {
  // True only in the first frame of a press, because the next BeginFrame copies the held bit into
  // the previous set.
  return code != KeyCode::None && Held().test(Index(code)) && !Previous().test(Index(code));
}
bool Input::GetKeyDown(std::string_view name) { return GetKeyDown(KeyCodeFromName(name)); }
bool Input::GetKeyUp(KeyCode code) {
  return code != KeyCode::None && !Held().test(Index(code)) && Previous().test(Index(code));
}
bool Input::GetKeyUp(std::string_view name) { return GetKeyUp(KeyCodeFromName(name)); }

float Input::GetAxis(std::string_view name) {
  const auto& axes = Store().frame.axes;
  // A supplied axis wins over the keys even when it is 0; a value of 1.5 reads as 1. Axis names
  // are case-sensitive, unlike key names.
  if (auto it = axes.find(name); it != axes.end()) return std::clamp(it->second, -1.0f, 1.0f);
  // Opposite keys cancel: right and left held together give 1 - 1 = 0.
  if (name == "Horizontal")
    return (GetKey(KeyCode::RightArrow) || GetKey(KeyCode::D) ? 1.0f : 0.0f) -
           (GetKey(KeyCode::LeftArrow) || GetKey(KeyCode::A) ? 1.0f : 0.0f);
  if (name == "Vertical")
    return (GetKey(KeyCode::UpArrow) || GetKey(KeyCode::W) ? 1.0f : 0.0f) -
           (GetKey(KeyCode::DownArrow) || GetKey(KeyCode::S) ? 1.0f : 0.0f);
  return 0.0f;
}

Vector2 Input::stick() { return Store().frame.stick; }
Vector2 Input::pointerPosition() { return Store().frame.pointerPosition; }
bool Input::GetMouseButton(int button) { return button == 0 && Store().frame.pointerHeld; }
bool Input::GetMouseButtonDown(int button) {
  return button == 0 && Store().frame.pointerHeld && !Store().pointerPrev;
}

void Input::BeginFrame(const InputFrame& frame) {
  auto& s = Store();
  // Both previous values must be saved before the new frame overwrites them, or no press or
  // release would show. Space held in frames 1 and 2 but not 3 reads as down in 1 and up in 3.
  s.previous = s.held;
  s.pointerPrev = s.frame.pointerHeld;
  s.held.reset();
  for (KeyCode k : frame.heldKeys)
    if (k != KeyCode::None) s.held.set(Index(k));
  // Held keys live in the bitset, so the stored frame's list stays empty.
  s.frame.heldKeys.clear();
  s.frame.axes = frame.axes;
  s.frame.stick = frame.stick;
  s.frame.pointerPosition = frame.pointerPosition;
  s.frame.pointerHeld = frame.pointerHeld;
  s.frame.pointerPressOn = frame.pointerPressOn;
  s.frame.hasFocus = frame.hasFocus;
}

void Input::Reset() {
  auto& s = Store();
  s.held.reset();
  // Clearing the previous set too keeps keys held before the reset from reading as released.
  s.previous.reset();
  s.frame = InputFrame{};
  s.pointerPrev = false;
}

}  // namespace rb
