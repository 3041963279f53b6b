/*
 * Turns collisions of an armed hand into hits. Start looks up the hand's fighter through the
 * Redirector above it, and each physics step records a velocity sample. OnCollisionEnter filters
 * the contact, finds the struck fighter's hit controller and offers it the hit with the averaged
 * velocity. A hit that is accepted goes on to the attacker's GiveHit and to the observer of the
 * current engine.
 */
#include "combat/Hand.h"

#include <cmath>
#include <limits>

#include "combat/HitController.h"
#include "combat/Redirector.h"
#include "engine/Collision.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/StateMachine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"

// --- Velocity samples.

void VelocityTrack::Push(std::vector<Vector3>& velocities, const Vector3& sample) {
  // The vector's size is the length of the averaging window and is never changed here, so an empty
  // vector records nothing.
  if (velocities.empty()) return;
  // Runs from the back so that no sample is overwritten before it is copied: pushing s into [a, b,
  // c] gives [s, a, b].
  for (size_t i = velocities.size() - 1; i > 0; --i) velocities[i] = velocities[i - 1];
  velocities[0] = sample;
}

Vector3 VelocityTrack::Mean(const std::vector<Vector3>& velocities) {
  if (velocities.empty()) return Vector3(0, 0, 0);
  Vector3 sum(0, 0, 0);
  for (const Vector3& v : velocities) sum += v;
  // Divides by the whole window, so slots not yet overwritten count too: a sample of 8 beside
  // three zeros gives 2.
  return sum / static_cast<float>(velocities.size());
}

void VelocityTrack::Step(std::vector<Vector3>& velocities, Vector3& oldPos, const Vector3& position, float dt) {
  // Moving 0.1 in 0.02 s gives a speed of 5; a zero dt gives a zero sample instead of a division
  // by zero.
  const Vector3 sample = dt > 0 ? (position - oldPos) / dt : Vector3(0, 0, 0);
  Push(velocities, sample);
  oldPos = position;
}

// --- Contact rules shared with weapons.

namespace contact_rules {

GameObject* StruckRoot(const GameObject& striker, const Collision& col) {
  if (!col.gameObject) return nullptr;
  GameObject* root = col.gameObject->root();
  // Null means no hit: objects under an untagged root cannot be struck.
  if (!root || root->CompareTag("Untagged")) return nullptr;
  // Fighters under equally tagged roots never hit each other (nor themselves).
  GameObject* ownRoot = const_cast<GameObject&>(striker).root();
  if (ownRoot && ownRoot->tag == root->tag) return nullptr;
  if (root == striker.parent()) return nullptr;
  return root;
}

Vector3 ContactPoint(const Collision& col) {
  if (!col.contacts.empty()) return col.contacts[0].point;
  return col.gameObject ? col.gameObject->transform().position() : Vector3(0, 0, 0);
}

void ReportHit(HitController* attacker, HitController* target, GameObject* struckPart, GameObject* striker) {
  const Hand::HitObserver& observer = Hand::hitObserver();
  if (!observer) return;
  LandedHit hit;
  hit.attacker = attacker;
  hit.target = target;
  hit.struckPart = struckPart;
  hit.striker = striker;
  // NaN stands for unknown health. It remains when the target has no bar or no state machine is
  // found, and serves as the fallback for the lookup, so observers must test for it.
  hit.remainingHealth = std::numeric_limits<float>::quiet_NaN();
  if (target && target->healthBarFSM) {
    if (StateMachineComponent* m = StateMachineComponent::Find(target->healthBarFSM))
      hit.remainingHealth = m->GetFloat("tempValue", hit.remainingHealth);
  }
  observer(hit);
}

}  // namespace contact_rules

// --- Hand.

namespace {
// One observer per engine: fights running side by side report their own hits.
struct HitObserverSlot {
  Hand::HitObserver observer;
};
Hand::HitObserver& ObserverSlot() {
  return EngineContext::Current().Get<HitObserverSlot>().observer;
}
}  // namespace

// Acts on the engine current at the call and returns the replaced observer, so that a caller can
// put it back afterwards.
Hand::HitObserver Hand::SetHitObserver(HitObserver observer) {
  HitObserver previous = std::move(ObserverSlot());
  ObserverSlot() = std::move(observer);
  return previous;
}

const Hand::HitObserver& Hand::hitObserver() { return ObserverSlot(); }

Redirector* Hand::redirector() const { return redirector_; }
HitController* Hand::hitController() const { return hitController_; }

Vector3 Hand::Velocity() const { return VelocityTrack::Mean(velocities); }
void Hand::SetVelocity(const Vector3& sample) { VelocityTrack::Push(velocities, sample); }

void Hand::RedirectorConnection(GameObject* parentObject) {
  // The climb starts at the parent, so a Redirector on the given object itself is not considered,
  // and the nearest one above wins. Its hitController is read once here; assigning another to the
  // Redirector later does not reach this hand. If none is found, both references stay as they
  // were.
  for (GameObject* o = parentObject ? parentObject->parent() : nullptr; o; o = o->parent()) {
    if (auto* r = o->GetComponent<Redirector>()) {
      redirector_ = r;
      hitController_ = r->hitController;
      return;
    }
  }
}

Redirector* Hand::ChecRedirectorForThisCollider(GameObject* collision) {
  for (GameObject* o = collision ? collision->parent() : nullptr; o; o = o->parent()) {
    if (auto* r = o->GetComponent<Redirector>()) return r;
  }
  return nullptr;
}

void Hand::Start() { RedirectorConnection(gameObject()); }

void Hand::FixedUpdate() {
  VelocityTrack::Step(velocities, oldPos_, transform().position(), Time::fixedDeltaTime());
}

void Hand::OnCollisionEnter(const Collision& col) {
  // The flag is not cleared here, so one armed strike can go on to meet several colliders;
  // CanHitThisTarget decides about each target.
  if (!attacked) return;
  // A fighter that is down lands nothing, whatever limb it had armed before it fell.
  if (hitController_ && hitController_->dead) return;
  GameObject* root = contact_rules::StruckRoot(*gameObject(), col);
  if (!root) return;
  Redirector* target = root->GetComponent<Redirector>();
  // The root is tried first. Under a RootPlayer root that carries no Redirector, the search climbs
  // from the struck object instead.
  if (!target && root->CompareTag("RootPlayer")) target = ChecRedirectorForThisCollider(col.gameObject);
  if (!target || !target->hitController) return;
  // A hand outside any fighter has nobody to strike for.
  if (!hitController_) {
    if (!warnedNoFighter_) {
      Log::Warning("Hand on " + gameObject()->name + " belongs to no fighter (no Redirector above it); it does not strike",
                   gameObject());
      warnedNoFighter_ = true;
    }
    return;
  }
  // The attacker's check comes first, so a target it refuses is not offered the hit; GiveHit and
  // the report follow only when TakeHit returns true.
  if (!hitController_->CanHitThisTarget(target->hitController)) return;
  if (target->hitController->TakeHit(col.gameObject, contact_rules::ContactPoint(col), Velocity())) {
    hitController_->GiveHit(target->hitController);
    // The striker is the collider that struck (the fist of a forearm body, say).
    const Collider* own = col.contacts.empty() ? nullptr : col.contacts[0].thisCollider;
    contact_rules::ReportHit(hitController_, target->hitController, col.gameObject,
                             own ? own->gameObject() : gameObject());
  }
}

void Hand::Reflect(TypeBuilder<Hand>& t) {
  t.Field("attacked", &Hand::attacked).Help("Armed by a strike: collisions count as hits");
  t.Field("velocities", &Hand::velocities).Help("Most recent velocity samples, newest first");
  // Exposes the computed mean, not a stored value, so it changes with every sample pushed.
  t.Property("Velocity", [](const Hand& h) { return h.Velocity(); });
}
