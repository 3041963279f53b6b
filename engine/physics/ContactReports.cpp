// Contact reports: which shape pairs began touching in a solver step.
#include <algorithm>

#include "engine/physics/internal/PhysicsInternal.h"

namespace rb {

namespace physics {

namespace {

// A pair starts touching when its surfaces are this close, and stays touching
// until they are farther apart than kSeparated (so resting jitter is one episode).
constexpr btScalar kTouching = 0.005f;
constexpr btScalar kSeparated = 0.02f;

using ShapePair = std::pair<const void*, const void*>;

// Keeps `pairs` sorted; false when the pair was there already. Touching pairs
// are few, so a sorted vector whose storage is reused beats a tree of nodes.
bool InsertSorted(std::vector<ShapePair>& pairs, const ShapePair& key) {
  const auto at = std::lower_bound(pairs.begin(), pairs.end(), key);
  if (at != pairs.end() && *at == key) return false;
  pairs.insert(at, key);
  return true;
}

}  // namespace

void WorldState::scanContacts() {
  std::vector<ShapePair>& now = touchingNext;
  now.clear();
  // Room for the pairs of a busy scene from the first step on: the two lists
  // swap every step, and growing one later, when more parts touch at once than
  // ever before, would be a heap allocation in the middle of play.
  constexpr size_t kRoom = 128;
  if (now.capacity() < kRoom) now.reserve(kRoom);
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    BodyState* a = StateOf(m->getBody0());
    BodyState* b = StateOf(m->getBody1());
    if (!a || !b || a->allTriggers || b->allTriggers) continue;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      const btScalar d = p.getDistance();
      if (d > kSeparated) continue;
      const ShapeInfo* sa = a->shapeAt(p.m_index0);
      const ShapeInfo* sb = b->shapeAt(p.m_index1);
      if (!sa || !sb) continue;
      const auto key = Ordered(sa->key ? sa->key : a, sb->key ? sb->key : b);
      if (std::binary_search(touching.begin(), touching.end(), key)) {
        InsertSorted(now, key);
        continue;
      }
      // A point that pushed in this step touches at its end, even if it was
      // made ahead of the touch (a fast body is stopped at the surface).
      if ((d > kTouching && !(p.m_appliedImpulse > 0)) || !InsertSorted(now, key)) continue;
      ContactEvent e;
      e.bodyA = a->facade;
      e.bodyB = b->facade;
      e.shapeA = sa->key;
      e.shapeB = sb->key;
      e.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5));
      e.normal = FromBt(p.m_normalWorldOnB);
      const btVector3 va = (a->isStatic || a->kinematic) ? btVector3(0, 0, 0) : a->preStepVelocity;
      const btVector3 vb = (b->isStatic || b->kinematic) ? btVector3(0, 0, 0) : b->preStepVelocity;
      e.relativeVelocity = FromBt(va - vb);
      events.push_back(e);
    }
  }
  touching.swap(now);
}

}  // namespace physics

}  // namespace rb
