#pragma once
// Pick-up weapons. `WeaponItem` sits on the weapon's root; each child collider
// carries a `WeaponCollider` that forwards its collisions with enemies. A weapon
// strikes on the player's behalf: while armed by the player's punch, or on every
// collision once a hand has let it go (thrown).
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Prelude.h"

namespace rb { struct Collision; }
using rb::Collision;
class HitController;
class Redirector;
namespace rb { class StateMachineComponent; }
using rb::StateMachineComponent;

class WeaponItem : public Component {
  RB_COMPONENT(WeaponItem)

 public:
  Handle<Transform> forcePoint;     // child with its own rigid body: what a weapon punch pushes
  bool attacked = false;            // armed by the player's punch
  bool taked = false;               // held in a hand
  bool throwed = false;             // let go by a hand: strikes on every collision
  Handle<StateMachineComponent> weaponStateMachine;  // told "Take Damage" of every hit; optional
  std::vector<Vector3> velocities = std::vector<Vector3>(2, Vector3(0, 0, 0));

  // A collision of one of the weapon's child colliders (from WeaponCollider).
  void CollisionDetected(const Collision& childColl);

  Vector3 Velocity() const;
  void SetVelocity(const Vector3& sample);

  Redirector* redirector() const;
  HitController* hitController() const;

  void Start() override;
  void FixedUpdate() override;

  static void Reflect(TypeBuilder<WeaponItem>& t);

 private:
  Handle<Redirector> redirector_;
  Handle<HitController> hitController_;
  Vector3 oldPos_{0, 0, 0};
};

// On a weapon's child collider: forwards collisions with fighters under roots
// tagged "Enemy" to the WeaponItem on its parent (never "Boss" or "Player").
class WeaponCollider : public Component {
  RB_COMPONENT(WeaponCollider)

 public:
  void OnCollisionEnter(const Collision& col) override;
  static void Reflect(TypeBuilder<WeaponCollider>&) {}
};
