#pragma once
// Helpers shared by the gesture tests.
#include "engine/Engine.h"
#include "engine/Prelude.h"

// Sets the scaled frame duration (what Time::deltaTime() reports outside the
// engine's own frame loop) while alive.
struct GestureFrameTime {
  explicit GestureFrameTime(float dt) : previous(Engine::Get().clock().deltaTime) { Engine::Get().clock().deltaTime = dt; }
  ~GestureFrameTime() { Engine::Get().clock().deltaTime = previous; }
  GestureFrameTime(const GestureFrameTime&) = delete;
  GestureFrameTime& operator=(const GestureFrameTime&) = delete;
  float previous;
};
