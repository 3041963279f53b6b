/*
 * Adds the camera rigs' component types to the type registry, which makes them known by type.
 */
#include "camera/Module.h"

#include "camera/CameraController.h"
#include "camera/CameraTargets.h"
#include "engine/Reflection.h"
#include "engine/Prelude.h"

void RegisterCameraTypes() {
  TypeRegistry::Add<CameraController>();
  TypeRegistry::Add<CameraTargetPlayers>();
  TypeRegistry::Add<CameraTargetAndHbController>();
}
