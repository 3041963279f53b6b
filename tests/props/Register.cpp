// Component types the props tests load from scene data.
#include "engine/Module.h"
#include "engine/physics/Module.h"
#include "engine/Prelude.h"
#include "props/Module.h"

void RegisterTestTypes() {
  RegisterEngineTypes();
  RegisterPhysicsTypes();
  RegisterPropsTypes();
}
