// Component types the camera tests load from scene data.
#include "camera/Module.h"
#include "engine/Module.h"
#include "engine/physics/Module.h"
#include "fighter/Module.h"
#include "services/Module.h"

void RegisterTestTypes() {
  RegisterEngineTypes();
  RegisterPhysicsTypes();
  RegisterServicesTypes();
  RegisterFightTypes();
  RegisterCameraTypes();
}
