#include "combat/HandContact.h"

#include "combat/WeaponItem.h"
#include "engine/Engine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"
#include "combat/FighterLink.h"

void HandContact::AttachWeapon(GameObject* _weapon) {
  if (!_weapon || attached) return;
  weapon = _weapon;
  if (auto* own = GetComponent<Collider>()) own->isTrigger = true;

  Transform& w = weapon->transform();
  w.SetPosition(transform().position());
  w.SetParent(&transform());
  w.SetLocalPosition(Vector3(0, 0, 0));
  w.SetLocalRotation(Euler(90, 0, 0));

  attached = true;
  auto* item = weapon->GetComponent<WeaponItem>();
  if (item) {
    item->taked = true;
    item->throwed = false;
  }
  if (auto* rb = weapon->GetComponent<Rigidbody>()) rb->isKinematic = false;
  if (item && item->forcePoint) {
    if (auto* c = item->forcePoint->gameObject()->GetComponent<Collider>()) c->isTrigger = false;
  }
  AddFixedJointComponent();
}

void HandContact::AddFixedJointComponent() {
  if (!ragdollCharacter) ragdollCharacter = GetRagdollCharacterFromThisChild(gameObject());
  if (!ragdollCharacter) return;
  if (hasJoint) return;
  // A hand that is punching holds the weapon without a weld; no retry later.
  if (ragdollCharacter->PunchWoundUp(Left)) return;
  hasJoint = true;
  if (auto* old = GetComponent<FixedJoint>()) Destroy(old);
  auto* joint = gameObject()->AddComponent<FixedJoint>();
  joint->breakForce = math::kInfinity;
  joint->connectedBody = weapon ? weapon->GetComponent<Rigidbody>() : nullptr;
}

void HandContact::DetachWeapon() {
  attached = false;
  if (weapon) {
    if (auto* item = weapon->GetComponent<WeaponItem>()) {
      item->taked = false;
      item->throwed = true;
    }
  }
  if (auto* own = GetComponent<Collider>()) own->isTrigger = false;
  if (!weapon) return;
  hasJoint = true;  // the weld goes at the next frame
  weapon->transform().SetParent(nullptr);
  weapon = nullptr;
}

// A held weapon that was destroyed is let go at once: its weld would otherwise
// hold the hand to the world (a joint whose connected body is gone connects to
// the world), the hand's collider would stay a trigger and no weapon could be
// gripped again. The weld itself goes with the next frame, as after a release.
void HandContact::ReleaseDestroyedWeapon() {
  if (weapon.empty() || weapon) return;
  weapon.Reset();
  attached = false;
  if (auto* own = GetComponent<Collider>()) own->isTrigger = false;
  if (auto* joint = GetComponent<FixedJoint>()) joint->breakForce = 0;
}

void HandContact::FixedUpdate() { ReleaseDestroyedWeapon(); }

void HandContact::Update() {
  ReleaseDestroyedWeapon();
  if (!hasJoint) return;
  auto* joint = GetComponent<FixedJoint>();
  if (!weapon) {
    if (joint) {
      joint->breakForce = 0;
      Destroy(joint);
    }
    hasJoint = false;
  } else if (!joint) {
    hasJoint = false;  // the weld broke
  }
}

FighterLink* HandContact::GetRagdollCharacterFromThisChild(GameObject* child) {
  for (GameObject* o = child ? child->parent() : nullptr; o; o = o->parent()) {
    if (auto* r = o->GetComponent<FighterLink>()) return r;
  }
  return nullptr;
}

void HandContact::Reflect(TypeBuilder<HandContact>& t) {
  using H = HandContact;
  t.Field("ragdollCharacter", &H::ragdollCharacter)
      .Field("Left", &H::Left)
      .Field("hasJoint", &H::hasJoint)
      .Field("attached", &H::attached)
      .Field("weapon", &H::weapon);
  t.Method("AttachWeapon", &H::AttachWeapon).Method("DetachWeapon", &H::DetachWeapon);
}
