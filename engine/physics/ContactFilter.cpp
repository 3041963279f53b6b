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
constexpr btScalar kBoundSlack = 0.01f;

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

bool BoundsApart(const BodyState::Bound& a, const BodyState::Bound& b, btScalar gap) {
  const btScalar reach = a.radius + b.radius + gap;
  return SegmentDistance2(a.world0, a.world1, b.world0, b.world1) > reach * reach;
}

}  // namespace

btScalar FilteringDispatcher::ContactReach(const BodyState* a, const BodyState* b) {
  // Only against still bodies (the floor, walls): between two moving bodies
  // (a fist and a chin) points made early would change how blows land.
  if (!a || !b || (!a->isStatic && !b->isStatic)) return -1;
  const btScalar resting = btMin(a->contactThreshold, b->contactThreshold);
  return btMin(kMaxReach, btMax(resting, (a->travel + b->travel) * kReachFactor));
}

btScalar FilteringDispatcher::SpeculativeReach(btScalar reach) { return btMax(reach, kMinSpeculativeReach); }

btPersistentManifold* FilteringDispatcher::getNewManifold(const btCollisionObject* a, const btCollisionObject* b) {
  btPersistentManifold* m = btCollisionDispatcher::getNewManifold(a, b);
  const btScalar reach = ContactReach(StateOf(a), StateOf(b));
  if (reach > 0) m->setContactBreakingThreshold(reach);
  return m;
}

namespace {

}  // namespace

void FilteringDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                       const btDispatcherInfo& info) {
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const BodyState* sa = StateOf(a);
  const BodyState* sb = StateOf(b);
  auto& self = static_cast<FilteringDispatcher&>(dispatcher);
  if (!sa || !sb || !sa->bound.valid || !sb->bound.valid) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    const btScalar reach = ContactReach(sa, sb);
    if (reach > 0 && dispatcher.needsCollision(a, b)) self.addSpeculativePoints(a, b, SpeculativeReach(reach));
    return;
  }
  // The rules first: most pairs they drop (jointed, ignored) are close ones.
  if (!dispatcher.needsCollision(a, b)) return;
  const btScalar reach = ContactReach(sa, sb);
  btManifoldArray& manifolds = self.manifolds_;
  manifolds.resize(0);
  if (pair.m_algorithm) pair.m_algorithm->getAllContactManifolds(manifolds);
  const btScalar ahead = reach > 0 ? SpeculativeReach(reach) : reach;
  if (BoundsApart(sa->bound, sb->bound, btMax(kBoundGap, ahead + kBoundSlack))) {
    for (int i = 0; i < manifolds.size(); ++i)
      if (manifolds[i]->getNumContacts() > 0) manifolds[i]->clearManifold();
    return;
  }
  if (reach > 0)
    for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->setContactBreakingThreshold(reach);
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  if (reach > 0) self.addSpeculativePoints(a, b, ahead);
}

namespace {

using Feature = SpeculativeFeature;

void AddFeatures(const btCollisionShape& shape, const btTransform& t, int child, btAlignedObjectArray<Feature>& out) {
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      // Bullet's box is an inner box rounded by the margin.
      const auto& box = static_cast<const btBoxShape&>(shape);
      const btScalar m = box.getMargin();
      const btVector3 h = box.getHalfExtentsWithMargin() - btVector3(m, m, m);
      for (int i = 0; i < 8; ++i)
        out.push_back({t * btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z()), m, child});
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      out.push_back({t.getOrigin(), static_cast<const btSphereShape&>(shape).getRadius(), child});
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCapsuleShape&>(shape);
      btVector3 half(0, 0, 0);
      half[c.getUpAxis()] = c.getHalfHeight();
      out.push_back({t * half, c.getRadius(), child});
      out.push_back({t * -half, c.getRadius(), child});
      break;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
      const auto& compound = static_cast<const btCompoundShape&>(shape);
      for (int i = 0; i < compound.getNumChildShapes(); ++i)
        AddFeatures(*compound.getChildShape(i), t * compound.getChildTransform(i), i, out);
      break;
    }
    default: break;
  }
}

// Gap from a feature to a still shape (box or plane, or a compound of them):
// the closest point on its surface and the normal from it toward the feature.
// False when the feature is inside it (the narrowphase has that point).
bool GapTo(const btCollisionShape& shape, const btTransform& t, const Feature& f, btScalar& gap, btVector3& onB,
           btVector3& normal, int& child) {
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto& box = static_cast<const btBoxShape&>(shape);
      const btScalar m = box.getMargin();
      const btVector3 h = box.getHalfExtentsWithMargin() - btVector3(m, m, m);
      const btVector3 p = t.invXform(f.at);
      const btVector3 q(btClamped(p.x(), -h.x(), h.x()), btClamped(p.y(), -h.y(), h.y()), btClamped(p.z(), -h.z(), h.z()));
      const btVector3 d = p - q;
      const btScalar len = d.length();
      if (len < btScalar(1e-6)) return false;
      normal = t.getBasis() * (d / len);
      onB = t * q + normal * m;
      gap = len - m - f.radius;
      return true;
    }
    case STATIC_PLANE_PROXYTYPE: {
      const auto& plane = static_cast<const btStaticPlaneShape&>(shape);
      normal = t.getBasis() * plane.getPlaneNormal();
      const btVector3 origin = t * (plane.getPlaneNormal() * plane.getPlaneConstant());
      const btScalar height = normal.dot(f.at - origin);
      onB = f.at - normal * height;
      gap = height - f.radius;
      return height > 0;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
      const auto& compound = static_cast<const btCompoundShape&>(shape);
      bool found = false;
      for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        btScalar g;
        btVector3 p, n;
        int c;
        if (!GapTo(*compound.getChildShape(i), t * compound.getChildTransform(i), f, g, p, n, c)) return false;
        if (!found || g < gap) {
          gap = g;
          onB = p;
          normal = n;
          child = i;
          found = true;
        }
      }
      return found;
    }
    default: return false;
  }
}

}  // namespace

void FilteringDispatcher::addSpeculativePoints(const btCollisionObject* a, const btCollisionObject* b, btScalar reach) {
  // Only a moving body against a still one: Bullet's box-box and capsule tests
  // make no points before the shapes overlap, so a fast box corner or capsule
  // end would otherwise go deep into the floor within one solver step.
  if (reach <= kSpeculativeFrom) return;
  if (a->isStaticOrKinematicObject() == b->isStaticOrKinematicObject()) return;
  if (a->isStaticOrKinematicObject()) std::swap(a, b);
  if (a->getInternalType() != btCollisionObject::CO_RIGID_BODY || !b->isStaticObject()) return;
  features_.resize(0);
  AddFeatures(*a->getCollisionShape(), a->getWorldTransform(), 0, features_);
  // Keep the points that would go deepest within the step (gap less the
  // approach), so a tumbling body's leading corners count first. Up to all
  // eight corners of a box: the solver can turn a light limb far faster than it
  // turned when the step began (a foot whipped by its leg), so any corner within
  // reach may be the one that touches.
  const auto* body = static_cast<const btRigidBody*>(a);
  const btScalar h = world_->substepTime;
  constexpr int limit = kMaxSpeculativePoints;
  btManifoldPoint best[kMaxSpeculativePoints];
  btScalar depth[kMaxSpeculativePoints];
  int count = 0;
  for (int i = 0; i < features_.size(); ++i) {
    const SpeculativeFeature& f = features_[i];
    btScalar gap = 0;
    btVector3 onB, normal;
    int child = 0;
    if (!GapTo(*b->getCollisionShape(), b->getWorldTransform(), f, gap, onB, normal, child)) continue;
    if (gap <= 0 || gap > reach) continue;
    const btVector3 onA = onB + normal * gap;
    const btScalar approach = -normal.dot(body->getVelocityInLocalPoint(onA - body->getCenterOfMassPosition()));
    const btScalar ahead = gap - approach * h;
    int slot = count < limit ? count++ : -1;
    if (slot < 0) {
      slot = 0;
      for (int k = 1; k < limit; ++k)
        if (depth[k] > depth[slot]) slot = k;
      if (depth[slot] <= ahead) continue;
    }
    btManifoldPoint& p = best[slot];
    p = btManifoldPoint(a->getWorldTransform().invXform(onA), b->getWorldTransform().invXform(onB), normal, gap);
    p.m_positionWorldOnA = onA;
    p.m_positionWorldOnB = onB;
    p.m_index0 = a->getCollisionShape()->isCompound() ? f.child : -1;
    p.m_index1 = b->getCollisionShape()->isCompound() ? child : -1;
    depth[slot] = ahead;
  }
  for (int first = 0; first < count; first += kPoints) {
    btPersistentManifold* m = getNewManifold(a, b);
    m->setContactBreakingThreshold(reach);
    speculative_.push_back(m);
    for (int i = first; i < count && i < first + kPoints; ++i) m->addManifoldPoint(best[i]);
  }
}

void FilteringDispatcher::releaseSpeculativePoints() {
  for (int i = 0; i < speculative_.size(); ++i) releaseManifold(speculative_[i]);
  speculative_.resize(0);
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
  const btScalar h = world_->substepTime;
  for (Body* body : world_->bodyList) {
    BodyState& b = body->state();
    if (!b.inWorld) continue;
    // How far any point of the body can move in this solver step: its centre's
    // speed and the spin of its farthest point.
    b.travel = 0;
    if (!b.isStatic && !b.kinematic) {
      const btScalar extent = b.bound.valid ? b.bound.radius + (b.bound.p1 - b.bound.p0).length() * btScalar(0.5) : 0;
      b.travel = (b.rb->getLinearVelocity().length() + b.rb->getAngularVelocity().length() * extent) * h;
    }
    if (!b.bound.valid) continue;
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
