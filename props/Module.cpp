/*
 * Registers the components with the type registry and the pool actions with the action registry; a
 * new component or action of the props needs its own line here.
 */
#include "props/Module.h"

#include "engine/Reflection.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"
#include "props/AntiGravity.h"
#include "props/Pooler.h"
#include "props/plankton.h"

void RegisterPropsTypes() {
  TypeRegistry::Add<AntiGravity>();
  TypeRegistry::Add<ClickEnableAG>();
  TypeRegistry::Add<buttonInit>();
  TypeRegistry::Add<Spanwright::plankton>();
  ActionRegistry::Add<PoolerPool>();
  ActionRegistry::Add<PoolerSpawn>();
  ActionRegistry::Add<PoolerDestroySelf>();
  ActionRegistry::Add<PoolerDestroyStored>();
  ActionRegistry::Add<PoolerDestroyPool>();
}
