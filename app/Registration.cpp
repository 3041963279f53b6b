// Every module's component types, registered once before scene data is read.
#include "app/Commands.h"
#include "camera/Module.h"
#include "engine/Module.h"
#include "engine/physics/Module.h"
#include "fighter/Module.h"
#include "gestures/Module.h"
#include "props/Module.h"
#include "services/Module.h"

void RegisterAllTypes() {
  // Engine first: its types (UI, camera, state machines) are the ones others build on.
  RegisterEngineTypes();
  RegisterPhysicsTypes();
  RegisterServicesTypes();
  RegisterFightTypes();
  RegisterCameraTypes();
  RegisterGestureTypes();
  RegisterPropsTypes();
}
