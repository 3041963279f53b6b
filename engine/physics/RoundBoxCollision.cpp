// Capsule or sphere against box: points from the round shape's axis against the rounded box.
#include "engine/physics/internal/RoundBoxCollision.h"

#include <new>

namespace rb {

namespace physics {

namespace {

// Closest point of segment p0-p1 to a point.
btVector3 OnSegment(const btVector3& p0, const btVector3& p1, const btVector3& q) {
  const btVector3 d = p1 - p0;
  const btScalar len2 = d.length2();
  if (len2 <= SIMD_EPSILON) return p0;
  return p0 + d * btClamped((q - p0).dot(d) / len2, btScalar(0), btScalar(1));
}

btVector3 Clamp(const btVector3& p, const btVector3& h) {
  return btVector3(btClamped(p.x(), -h.x(), h.x()), btClamped(p.y(), -h.y(), h.y()), btClamped(p.z(), -h.z(), h.z()));
}

// A sphere of radius r at p (box frame) against the inner box h: the signed
// distance between the surfaces (inner box grown by its rounding m), the normal
// out of the box and the point on its surface.
btScalar SphereToBox(const btVector3& p, btScalar r, const btVector3& h, btScalar m, btVector3& normal,
                     btVector3& onBox) {
  const btVector3 q = Clamp(p, h);
  const btVector3 d = p - q;
  const btScalar len = d.length();
  if (len > btScalar(1e-6)) {
    normal = d / len;
    onBox = q + normal * m;
    return len - m - r;
  }
  // The centre is inside the inner box: out through the nearest face.
  int axis = 0;
  btScalar least = h[0] - btFabs(p[0]);
  for (int i = 1; i < 3; ++i)
    if (h[i] - btFabs(p[i]) < least) {
      least = h[i] - btFabs(p[i]);
      axis = i;
    }
  normal.setZero();
  normal[axis] = p[axis] >= 0 ? 1 : -1;
  onBox = p;
  onBox[axis] = normal[axis] * (h[axis] + m);
  return -least - m - r;
}

bool IsRound(const btCollisionObjectWrapper* w) {
  const int type = w->getCollisionShape()->getShapeType();
  return type == CAPSULE_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE;
}

}  // namespace

RoundBoxCollision::RoundBoxCollision(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
    : btActivatingCollisionAlgorithm(ci, a, b), manifold_(manifold) {
  const bool roundFirst = IsRound(a);
  const btCollisionObjectWrapper* round = roundFirst ? a : b;
  const btCollisionObjectWrapper* box = roundFirst ? b : a;
  if (!manifold_ && m_dispatcher->needsCollision(round->getCollisionObject(), box->getCollisionObject())) {
    manifold_ = m_dispatcher->getNewManifold(round->getCollisionObject(), box->getCollisionObject());
    ownManifold_ = true;
  }
}

RoundBoxCollision::~RoundBoxCollision() {
  if (ownManifold_ && manifold_) m_dispatcher->releaseManifold(manifold_);
}

void RoundBoxCollision::processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                           const btDispatcherInfo&, btManifoldResult* result) {
  if (!manifold_) return;
  // By shape, not by the order the pair was made in: a compound hands its
  // children over in its own order.
  const bool roundFirst = IsRound(a);
  const btCollisionObjectWrapper* roundWrap = roundFirst ? a : b;
  const btCollisionObjectWrapper* boxWrap = roundFirst ? b : a;
  const auto& box = static_cast<const btBoxShape&>(*boxWrap->getCollisionShape());
  result->setPersistentManifold(manifold_);

  const btTransform& boxT = boxWrap->getWorldTransform();
  const btTransform toBox = boxT.inverseTimes(roundWrap->getWorldTransform());
  btVector3 half(0, 0, 0);
  btScalar r;
  if (roundWrap->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    r = static_cast<const btSphereShape&>(*roundWrap->getCollisionShape()).getRadius();
  } else {
    const auto& capsule = static_cast<const btCapsuleShape&>(*roundWrap->getCollisionShape());
    half[capsule.getUpAxis()] = capsule.getHalfHeight();
    r = capsule.getRadius();
  }
  const btVector3 p0 = toBox * half, p1 = toBox * -half;
  const btScalar m = box.getMargin();
  const btVector3 h = box.getHalfExtentsWithMargin() - btVector3(m, m, m);

  // A capsule: its two ends and the axis point closest to the box, found by
  // alternating projections (box, axis), which converge on the closest pair of
  // two convex sets. A sphere: its centre.
  btVector3 mid = (p0 + p1) * btScalar(0.5);
  for (int i = 0; i < 6; ++i) mid = OnSegment(p0, p1, Clamp(mid, h));

  const btScalar apart = r * btScalar(0.5);  // a middle point this close to an end adds nothing
  const btVector3 samples[3] = {p0, p1, mid};
  const int count = half.isZero() ? 1 : (mid.distance2(p0) < apart * apart || mid.distance2(p1) < apart * apart) ? 2 : 3;
  for (int i = 0; i < count; ++i) {
    btVector3 n, onBox;
    const btScalar dist = SphereToBox(samples[i], r, h, m, n, onBox);
    // The manifold is always (round shape, box); the result turns the pair's order to it.
    result->addContactPoint(boxT.getBasis() * n, boxT * onBox, dist);
  }
  if (ownManifold_) result->refreshContactPoints();
}

btCollisionAlgorithm* RoundBoxCollision::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                                const btCollisionObjectWrapper* a,
                                                                                const btCollisionObjectWrapper* b) {
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(RoundBoxCollision));
  return new (mem) RoundBoxCollision(ci.m_manifold, ci, a, b);
}

}  // namespace physics

}  // namespace rb
