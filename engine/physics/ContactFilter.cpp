// Which pairs meet: broadphase pairs that can never touch, and the per-point
// rules inside compound bodies.
#include <map>

#include "engine/physics/internal/PhysicsInternal.h"

namespace rb {

namespace physics {

namespace {

// Bounds farther apart than this cannot make a contact point: Bullet keeps points
// up to its contact breaking threshold (0.02) apart; the rest is slack.
constexpr btScalar kBoundGap = 0.03f;

// Squared distance between segments p0-p1 and q0-q1 (closest points by clamping
// the parameters of the two lines, degenerate segments included).
btScalar SegmentDistance2(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1) {
  const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
  btScalar s = 0, t = 0;
  if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) return r.length2();
  if (a <= SIMD_EPSILON) {
    t = btClamped(f / e, btScalar(0), btScalar(1));
  } else {
    const btScalar c = d1.dot(r);
    if (e <= SIMD_EPSILON) {
      s = btClamped(-c / a, btScalar(0), btScalar(1));
    } else {
      const btScalar b = d1.dot(d2), denom = a * e - b * b;
      s = denom > SIMD_EPSILON ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = btClamped(-c / a, btScalar(0), btScalar(1));
      } else if (t > 1) {
        t = 1;
        s = btClamped((b - c) / a, btScalar(0), btScalar(1));
      }
    }
  }
  return ((p0 + d1 * s) - (q0 + d2 * t)).length2();
}

bool BoundsApart(const BodyState::Bound& a, const BodyState::Bound& b) {
  const btScalar reach = a.radius + b.radius + kBoundGap;
  return SegmentDistance2(a.world0, a.world1, b.world0, b.world1) > reach * reach;
}

}  // namespace

void FilteringDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                       const btDispatcherInfo& info) {
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const BodyState* sa = StateOf(a);
  const BodyState* sb = StateOf(b);
  if (!sa || !sb || !sa->bound.valid || !sb->bound.valid) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    return;
  }
  // The rules first: most pairs they drop (jointed, ignored) are close ones.
  if (!dispatcher.needsCollision(a, b)) return;
  if (BoundsApart(sa->bound, sb->bound)) {
    if (pair.m_algorithm) {
      btManifoldArray& manifolds = static_cast<FilteringDispatcher&>(dispatcher).manifolds_;
      manifolds.resize(0);
      pair.m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) manifolds[i]->clearManifold();
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool FilteringDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  // Two bodies that nothing moves (static or kinematic) neither touch nor report.
  if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
  if (!btCollisionDispatcher::needsCollision(a, b)) return false;
  if (world_->ignoredBodies.empty()) return true;
  const BodyState* sa = StateOf(a);
  const BodyState* sb = StateOf(b);
  return !(sa && sb && world_->ignoredBodies.count(WorldState::OrderedBodies(sa->order, sb->order)));
}

void FilteringDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                                     btDispatcher* dispatcher) {
  for (Body* body : world_->bodyList) {
    BodyState& b = body->state();
    if (!b.inWorld || !b.bound.valid) continue;
    const btTransform& t = b.rb->getWorldTransform();
    b.bound.world0 = t * b.bound.p0;
    b.bound.world1 = t * b.bound.p1;
  }
  btCollisionDispatcher::dispatchAllCollisionPairs(pairCache, info, dispatcher);
  // Per-shape rules the broadphase cannot see: trigger shapes and ignored pairs
  // inside compound bodies make no contact; materials combine by average.
  for (int i = 0; i < getNumManifolds(); ++i) {
    btPersistentManifold* m = getManifoldByIndexInternal(i);
    const BodyState* a = StateOf(m->getBody0());
    const BodyState* b = StateOf(m->getBody1());
    if (!a || !b) continue;
    for (int j = m->getNumContacts() - 1; j >= 0; --j) {
      btManifoldPoint& p = m->getContactPoint(j);
      const ShapeInfo* sa = a->shapeAt(p.m_index0);
      const ShapeInfo* sb = b->shapeAt(p.m_index1);
      if (!sa || !sb || sa->trigger || sb->trigger || world_->shapesIgnored(sa->key, sb->key)) {
        m->removeContactPoint(j);
        continue;
      }
      p.m_combinedFriction = (sa->material.friction + sb->material.friction) * btScalar(0.5);
      p.m_combinedRestitution = (sa->material.bounciness + sb->material.bounciness) * btScalar(0.5);
    }
  }
}

void WorldState::rebuildIgnoredBodies() {
  ignoresDirty = false;
  ignoredBodies.clear();
  if (ignoredShapes.empty()) return;
  std::map<const void*, BodyState*> owner;
  for (Body* body : bodyList)
    for (const ShapeInfo& s : body->state().shapes) owner[s.key] = &body->state();
  std::set<std::pair<int, int>> candidates;
  std::map<std::pair<int, int>, std::pair<BodyState*, BodyState*>> bodiesOf;
  for (const auto& [ka, kb] : ignoredShapes) {
    auto ia = owner.find(ka), ib = owner.find(kb);
    if (ia == owner.end() || ib == owner.end() || ia->second == ib->second) continue;
    const auto key = OrderedBodies(ia->second->order, ib->second->order);
    candidates.insert(key);
    bodiesOf[key] = {ia->second, ib->second};
  }
  for (const auto& key : candidates) {
    auto [a, b] = bodiesOf[key];
    bool all = true;
    for (const ShapeInfo& sa : a->shapes)
      for (const ShapeInfo& sb : b->shapes) all = all && shapesIgnored(sa.key, sb.key);
    if (all) ignoredBodies.insert(key);
  }
}

}  // namespace physics

}  // namespace rb
