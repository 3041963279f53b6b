#pragma once
// The engine pieces the rigs use: the main camera, the framing camera, screen
// projection and the pointer cursor.
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/MultiTargetCamera.h"
#include "engine/Prelude.h"

// Lock and visibility of the pointer cursor as the rigs request them, per engine.
// The engine keeps no cursor of its own (headless); a viewer applies these.
struct CursorState {
  static constexpr int kNone = 0;
  static constexpr int kLocked = 1;  // held at the screen centre
  int lockState = kNone;
  bool visible = true;

  static CursorState& Current() { return EngineContext::Current().Get<CursorState>(); }
};

inline void LockAndHideCursor() {
  CursorState& cursor = CursorState::Current();
  cursor.lockState = CursorState::kLocked;
  cursor.visible = false;
}

inline Camera* MainCamera() { return Camera::main(); }

inline void SetCameraTargets(MultiTargetCamera& m, const std::vector<GameObject*>& objects) {
  std::vector<Transform*> ts;
  ts.reserve(objects.size());
  for (GameObject* o : objects) ts.push_back(&o->transform());
  m.SetTargets(std::move(ts));
}

inline Camera* CameraOf(const MultiTargetCamera& m) { return m.camera(); }

inline Vector3 WorldToScreen(const Camera& c, const Vector3& world) { return c.WorldToScreenPoint(world); }
