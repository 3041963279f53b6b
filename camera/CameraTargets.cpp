/*
 * Finds fighters' centre-of-mass markers and hands them to the framing camera. One rig does so
 * once, at its start, by the Player and Enemy tags. The other goes from health bar to fighter to
 * marker, and in later physics steps places the bars at the projected marker positions. Its bar
 * list doubles as the sign that the search is done: while it is empty, each step searches again.
 */
#include "camera/CameraTargets.h"

#include "camera/CameraPlatform.h"
#include "combat/HealthTarget.h"
#include "fighter/RagdollCharacter.h"

GameObject* ComMarkerOf(GameObject* fighter) {
  if (!fighter) return nullptr;
  auto* rc = fighter->GetComponent<RagdollCharacter>();
  // The part list must reach past the marker's index; a shorter one gives null instead of an
  // out-of-range read.
  if (!rc || rc->PlayerParts.size() <= static_cast<size_t>(RagdollCharacter::kComMarker)) return nullptr;
  return rc->PlayerParts[RagdollCharacter::kComMarker];
}

namespace {

// The bar list is kept for the whole scene, but bars and fighters may be
// destroyed meanwhile (the handles then read as none); one being destroyed this
// frame is left alone too.
bool InScene(const GameObject* o) { return o && !o->pendingDestroy(); }

// A missing or dying bar, a bar without a HealthTarget and a dying fighter all give null, which
// LiveMarkerOf passes on as null, so callers need one check.
GameObject* FighterOfBar(GameObject* bar) {
  if (!InScene(bar)) return nullptr;
  auto* ht = bar->GetComponent<HealthTarget>();
  GameObject* fighter = ht ? static_cast<GameObject*>(ht->targetCharacter) : nullptr;
  return InScene(fighter) ? fighter : nullptr;
}

GameObject* LiveMarkerOf(GameObject* fighter) {
  GameObject* m = ComMarkerOf(fighter);
  return InScene(m) ? m : nullptr;
}

}  // namespace

void CameraTargetPlayers::Start() {
  std::vector<GameObject*> targets;
  if (GameObject* marker = ComMarkerOf(GameObject::FindWithTag("Player"))) targets.push_back(marker);
  if (!onlyPlayer)
    if (GameObject* marker = ComMarkerOf(GameObject::FindWithTag("Enemy"))) targets.push_back(marker);
  if (MultiTargetCamera* camera = cameraMultiTarget) SetCameraTargets(*camera, targets);
}

void CameraTargetPlayers::Reflect(TypeBuilder<CameraTargetPlayers>& t) {
  t.Field("cameraMultiTarget", &CameraTargetPlayers::cameraMultiTarget);
  t.Field("onlyPlayer", &CameraTargetPlayers::onlyPlayer);
}

void CameraTargetAndHbController::UpdateCameraTargets() {
  const std::vector<GameObject*> bars = GameObject::FindGameObjectsWithTag("Healthbar");
  healthbars.assign(bars.begin(), bars.end());
  // Leaves before touching the camera, so its present targets stay while no bars exist.
  if (healthbars.empty()) return;
  std::vector<GameObject*> targets;
  for (GameObject* bar : healthbars)
    if (GameObject* marker = LiveMarkerOf(FighterOfBar(bar))) targets.push_back(marker);
  if (MultiTargetCamera* camera = cameraMultiTarget) SetCameraTargets(*camera, targets);
}

void CameraTargetAndHbController::FixedUpdate() {
  // The step that fills the list only sets the targets; the bars are first moved on the next step.
  if (healthbars.empty()) {
    UpdateCameraTargets();
    return;
  }
  MultiTargetCamera* framing = cameraMultiTarget;
  Camera* cam = framing ? CameraOf(*framing) : nullptr;
  if (!cam) return;
  for (GameObject* bar : healthbars) {
    GameObject* marker = LiveMarkerOf(FighterOfBar(bar));
    if (!marker) continue;
    // The offset is added in world units, before the projection to the screen.
    const Vector3 world = marker->transform().position() + Vector3(healthBarOffset.x, healthBarOffset.y, 0);
    bar->transform().SetPosition(WorldToScreen(*cam, world));
  }
}

void CameraTargetAndHbController::Reflect(TypeBuilder<CameraTargetAndHbController>& t) {
  t.Field("cameraMultiTarget", &CameraTargetAndHbController::cameraMultiTarget);
  t.Field("healthBarOffset", &CameraTargetAndHbController::healthBarOffset);
  // A list filled through this field before the first step suppresses the search, so the camera
  // then gets targets only from an explicit UpdateCameraTargets call.
  t.Field("healthbars", &CameraTargetAndHbController::healthbars);
  t.Method("UpdateCameraTargets", &CameraTargetAndHbController::UpdateCameraTargets);
}
