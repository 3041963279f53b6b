#pragma once
// Rigs that hand fighters to a multi-target framing camera. Fighters are framed
// by their centre-of-mass marker (body part ComMarker).
#include <vector>

#include "engine/Engine.h"
#include "engine/Prelude.h"

namespace rb { class MultiTargetCamera; }
using rb::MultiTargetCamera;

// The marker that follows a fighter's centre of mass; null when the object is
// not a fighter or has no marker.
GameObject* ComMarkerOf(GameObject* fighter);

// Frames the player and, unless onlyPlayer, one enemy, once when first enabled.
class CameraTargetPlayers : public Component {
  RB_COMPONENT(CameraTargetPlayers)

 public:
  Handle<MultiTargetCamera> cameraMultiTarget;
  bool onlyPlayer = false;

  void Start() override;
  static void Reflect(TypeBuilder<CameraTargetPlayers>& t);
};

// Frames every fighter that has a health bar and keeps each bar on screen above
// its fighter. The bar list is filled at the first physics step at which bars
// exist and is never refreshed.
class CameraTargetAndHbController : public Component {
  RB_COMPONENT(CameraTargetAndHbController)

 public:
  Handle<MultiTargetCamera> cameraMultiTarget;
  Vector2 healthBarOffset{0, 0};
  std::vector<Handle<GameObject>> healthbars;

  void UpdateCameraTargets();
  void FixedUpdate() override;
  static void Reflect(TypeBuilder<CameraTargetAndHbController>& t);
};
