// Registers every component type the fight tests load from scene data.
#include "engine/Module.h"
#include "engine/physics/Module.h"
#include "fighter/Module.h"
#include "services/Module.h"

void RegisterTestTypes() {
  RegisterEngineTypes();
  RegisterPhysicsTypes();
  RegisterServicesTypes();
  RegisterFightTypes();
}
