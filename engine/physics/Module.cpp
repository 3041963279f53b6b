/*
 * Hands the physics types, from Rigidbody to PhysicsSettings, to the TypeRegistry one by one. A
 * type without its own Add line here is not registered by this function.
 */
#include "engine/physics/Module.h"

#include "engine/Reflection.h"
#include "engine/physics/PhysicsComponents.h"

namespace rb {

void RegisterPhysicsTypes() {
  TypeRegistry::Add<Rigidbody>();
  TypeRegistry::Add<Collider>();
  TypeRegistry::Add<BoxCollider>();
  TypeRegistry::Add<SphereCollider>();
  TypeRegistry::Add<CapsuleCollider>();
  TypeRegistry::Add<Joint>();
  TypeRegistry::Add<ConfigurableJoint>();
  TypeRegistry::Add<FixedJoint>();
  TypeRegistry::Add<HingeJoint>();
  TypeRegistry::Add<PhysicsSettings>();
}

}  // namespace rb
