#include "camera/Module.h"

#include "camera/CameraController.h"
#include "camera/CameraTargets.h"
#include "engine/Reflection.h"

void RegisterCameraTypes() {
  TypeRegistry::Add<CameraController>();
  TypeRegistry::Add<CameraTargetPlayers>();
  TypeRegistry::Add<CameraTargetAndHbController>();
}
