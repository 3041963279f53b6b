#pragma once
// Mouse and key events for window tests, queued as SDL events so the window
// reads them the way it reads a person's.
#include <SDL.h>

#include <cstdlib>

namespace window_test {

inline bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr; }

inline void PushButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

inline void PushMotion(int x, int y, int xrel = 0, int yrel = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = xrel;
  e.motion.yrel = yrel;
  e.motion.state = SDL_BUTTON_LMASK;
  SDL_PushEvent(&e);
}

inline void PushClick(float x, float y) {
  PushButton(SDL_MOUSEBUTTONDOWN, static_cast<int>(x), static_cast<int>(y));
  PushButton(SDL_MOUSEBUTTONUP, static_cast<int>(x), static_cast<int>(y));
}

inline void PushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
}

}  // namespace window_test

#define SKIP_WITHOUT_DISPLAY() \
  if (!window_test::HaveDisplay()) GTEST_SKIP() << "no display: the window tests run under xvfb-run (.ci/run)"
