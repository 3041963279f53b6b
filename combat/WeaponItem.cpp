/*
 * Turns collisions of a weapon's child colliders into hits credited to the player. WeaponCollider
 * passes on contacts with objects under an "Enemy" root, and CollisionDetected checks the weapon's
 * and the player's state before running the hit contract on the player's HitController.
 * FixedUpdate keeps the velocity samples whose mean gives the push its direction. Start must have
 * found the player's controller before a contact can land.
 */
#include "combat/WeaponItem.h"

#include "combat/Hand.h"
#include "combat/HitController.h"
#include "combat/Redirector.h"
#include "engine/Collision.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/StateMachine.h"
#include "engine/Prelude.h"

Redirector* WeaponItem::redirector() const { return redirector_; }
HitController* WeaponItem::hitController() const { return hitController_; }

Vector3 WeaponItem::Velocity() const { return VelocityTrack::Mean(velocities); }
void WeaponItem::SetVelocity(const Vector3& sample) { VelocityTrack::Push(velocities, sample); }

void WeaponItem::Start() {
  GameObject* player = GameObject::FindWithTag("Player");
  redirector_ = player ? player->GetComponent<Redirector>() : nullptr;
  hitController_ = redirector_ ? redirector_->hitController : nullptr;
  // Without a player fighter the weapon has nobody to strike for: it stays inert.
  if (!hitController_)
    Log::Warning("Weapon " + gameObject()->name + " finds no player fighter (tag \"Player\" with a Redirector); it does not strike",
                 gameObject());
}

void WeaponItem::FixedUpdate() {
  VelocityTrack::Step(velocities, oldPos_, transform().position(), Time::fixedDeltaTime());
}

void WeaponItem::CollisionDetected(const Collision& childColl) {
  Log::Info("child collided", gameObject());
  // Nobody to strike for, or the player is down: a weapon lands nothing then.
  if (!hitController_ || hitController_->dead) return;
  // A thrown weapon passes even when attacked is false. A held one keeps the player's hitTargets,
  // so an opponent already listed is refused until the next Attack.
  if (throwed) {
    // A thrown weapon may hit the same fighter on every collision.
    hitController_->Attack();
  } else if (!attacked) {
    return;
  }
  GameObject* root = contact_rules::StruckRoot(*gameObject(), childColl);
  if (!root) return;
  // The Redirector is looked up on the root itself, not on the objects between it and the struck
  // part.
  Redirector* target = root->GetComponent<Redirector>();
  if (!target || !target->hitController) return;
  if (!hitController_->CanHitThisTarget(target->hitController)) return;
  // TakeHit gets the struck part rather than the root, because it compares against hitBodyParts.
  // The report follows it so that the health reported is what remains after the hit.
  if (target->hitController->TakeHit(childColl.gameObject, contact_rules::ContactPoint(childColl), Velocity())) {
    hitController_->GiveHit(target->hitController);
    if (weaponStateMachine) weaponStateMachine->SendEvent("Take Damage");
    contact_rules::ReportHit(hitController_, target->hitController, childColl.gameObject, gameObject());
  }
}

void WeaponItem::Reflect(TypeBuilder<WeaponItem>& t) {
  using W = WeaponItem;
  t.Field("forcePoint", &W::forcePoint).Help("Child with its own rigid body; a weapon punch pushes it");
  t.Field("attacked", &W::attacked).Field("taked", &W::taked).Field("throwed", &W::throwed);
  t.Field("weaponStateMachine", &W::weaponStateMachine).Help("Optional; receives \"Take Damage\" on every hit");
  t.Field("velocities", &W::velocities);
  t.Property("Velocity", [](const W& w) { return w.Velocity(); });
}

void WeaponCollider::OnCollisionEnter(const Collision& col) {
  GameObject* root = col.gameObject ? col.gameObject->root() : nullptr;
  if (!root || !root->CompareTag("Enemy")) return;
  // Only the immediate parent is searched, so a collider nested deeper forwards nothing.
  GameObject* parent = gameObject()->parent();
  WeaponItem* item = parent ? parent->GetComponent<WeaponItem>() : nullptr;
  if (item) item->CollisionDetected(col);
}
