#include "camera/CameraTargets.h"

#include "camera/CameraPlatform.h"
#include "combat/HealthTarget.h"
#include "fighter/RagdollCharacter.h"

GameObject* ComMarkerOf(GameObject* fighter) {
  if (!fighter) return nullptr;
  auto* rc = fighter->GetComponent<RagdollCharacter>();
  if (!rc || rc->PlayerParts.size() <= static_cast<size_t>(RagdollCharacter::kComMarker)) return nullptr;
  return rc->PlayerParts[RagdollCharacter::kComMarker];
}

namespace {

GameObject* FighterOfBar(GameObject* bar) {
  auto* ht = bar ? bar->GetComponent<HealthTarget>() : nullptr;
  return ht ? ht->targetCharacter : nullptr;
}

}  // namespace

void CameraTargetPlayers::Start() {
  std::vector<GameObject*> targets;
  if (GameObject* marker = ComMarkerOf(GameObject::FindWithTag("Player"))) targets.push_back(marker);
  if (!onlyPlayer)
    if (GameObject* marker = ComMarkerOf(GameObject::FindWithTag("Enemy"))) targets.push_back(marker);
  if (cameraMultiTarget) SetCameraTargets(*cameraMultiTarget, targets);
}

void CameraTargetPlayers::Reflect(TypeBuilder<CameraTargetPlayers>& t) {
  t.Field("cameraMultiTarget", &CameraTargetPlayers::cameraMultiTarget);
  t.Field("onlyPlayer", &CameraTargetPlayers::onlyPlayer);
}

void CameraTargetAndHbController::UpdateCameraTargets() {
  healthbars = GameObject::FindGameObjectsWithTag("Healthbar");
  if (healthbars.empty()) return;
  std::vector<GameObject*> targets;
  for (GameObject* bar : healthbars)
    if (GameObject* marker = ComMarkerOf(FighterOfBar(bar))) targets.push_back(marker);
  if (cameraMultiTarget) SetCameraTargets(*cameraMultiTarget, targets);
}

void CameraTargetAndHbController::FixedUpdate() {
  if (healthbars.empty()) {
    UpdateCameraTargets();
    return;
  }
  Camera* cam = cameraMultiTarget ? CameraOf(*cameraMultiTarget) : nullptr;
  if (!cam) return;
  for (GameObject* bar : healthbars) {
    GameObject* marker = ComMarkerOf(FighterOfBar(bar));
    if (!marker) continue;
    const Vector3 world = marker->transform().position() + Vector3(healthBarOffset.x, healthBarOffset.y, 0);
    bar->transform().SetPosition(WorldToScreen(*cam, world));
  }
}

void CameraTargetAndHbController::Reflect(TypeBuilder<CameraTargetAndHbController>& t) {
  t.Field("cameraMultiTarget", &CameraTargetAndHbController::cameraMultiTarget);
  t.Field("healthBarOffset", &CameraTargetAndHbController::healthBarOffset);
  t.Field("healthbars", &CameraTargetAndHbController::healthbars);
  t.Method("UpdateCameraTargets", &CameraTargetAndHbController::UpdateCameraTargets);
}
