#pragma once
// The engine pieces the rigs use: the main camera, the framing camera, screen
// projection and the pointer cursor.
#include <vector>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/MultiTargetCamera.h"

// Lock and visibility of the pointer cursor as the rigs request them. The engine
// keeps no cursor of its own (headless); a viewer applies these.
struct CursorState {
  static constexpr int kNone = 0;
  static constexpr int kLocked = 1;  // held at the screen centre
  static inline int lockState = kNone;
  static inline bool visible = true;
};

inline void LockAndHideCursor() {
  CursorState::lockState = CursorState::kLocked;
  CursorState::visible = false;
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
