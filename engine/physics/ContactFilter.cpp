// Which pairs meet: broadphase pairs that can never touch, and the per-point
// rules inside compound bodies.
#include <map>

#include "engine/physics/internal/PhysicsInternal.h"

namespace physics {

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
