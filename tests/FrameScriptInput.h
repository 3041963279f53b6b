#pragma once
// Test input: each frame's input comes from a function of the frame number.
#include <functional>

#include "engine/Input.h"
#include "engine/Prelude.h"

class FrameScriptInput : public InputDriver {
 public:
  std::function<void(InputFrame&, long long frame)> script;
  void Poll(InputFrame& next, double, long long frame) override {
    next = InputFrame{};
    if (script) script(next, frame);
  }
};
