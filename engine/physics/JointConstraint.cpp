// Rows of a configurable joint for Bullet's sequential-impulse solver.
//
// Sign convention of every row: J v = (velocity of A's side) - (velocity of B's
// side) along the row's direction; the solver drives J v to `rhs`, with the
// impulse bounded by [lo, hi] (positive impulse pushes A along +n, B along -n).
//
// A drive of spring k and damper d at solver step h is the implicit (backward
// Euler) spring-damper written as a soft constraint:
//     ERP = h k / (h k + d),  softness gamma = 1 / (h (h k + d))   (impulse units)
// SoftRowSolver turns gamma into the solver's row form. A constant torque t then
// settles at a deflection t / k, and any spring is stable.
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/physics/internal/PhysicsInternal.h"

namespace rb {

namespace physics {

namespace {

constexpr btScalar kHardErp = 0.4f;          // position correction of locked and limited rows per solver step
constexpr btScalar kLimitMargin = 0.1f;      // radians / metres: limit rows appear this close to a limit
constexpr btScalar kLinearLimitMargin = 0.02f;
constexpr btScalar kLimitLookAhead = 1.5f;
// m/s a point touching a still body may still sink after the iterations before
// the last pass over the contacts pushes it back (see below).
constexpr btScalar kLastWordFrom = 0.15f;
// A joint pressed on the floor leaves its limits' last pass to the contacts
// while it stands within this many radians (metres for a linear limit) of its
// ends (see convertJoints).
constexpr btScalar kPressedLimitPast = 5 * SIMD_RADS_PER_DEG;
constexpr btScalar kProjectionSafety = 0.02f;  // radians the quick test of projectLimits may be off by
constexpr btScalar kProjectionGuessSpread = 1.5f;  // of the joint's whole turn in the step (see projectLimits)
constexpr btScalar kProjectionGuessSpin = 0.2f;    // radians a body may turn in a step for the quick test to hold

btScalar WrapAngle(btScalar a) {
  while (a > SIMD_PI) a -= SIMD_2_PI;
  while (a < -SIMD_PI) a += SIMD_2_PI;
  return a;
}

// Rotation vector (axis * angle, angle in [0, pi]) of a unit quaternion.
btVector3 RotationVector(btQuaternion q) {
  if (q.w() < 0) q = btQuaternion(-q.x(), -q.y(), -q.z(), -q.w());
  btVector3 v(q.x(), q.y(), q.z());
  const btScalar s = v.length();
  if (s < btScalar(1e-7)) return v * 2;
  const btScalar angle = 2 * std::atan2(s, q.w());
  return v * (angle / s);
}

// The same for a rotation known to be small: axis * 2 sin(angle / 2), no
// trigonometry (used where only the sign and growth of the error matter).
btVector3 SmallRotationVector(btQuaternion q) {
  if (q.w() < 0) q = btQuaternion(-q.x(), -q.y(), -q.z(), -q.w());
  return btVector3(q.x(), q.y(), q.z()) * 2;
}

// The swing part of a joint's rotation q: q with its twist about X taken off.
btQuaternion SwingOf(const btQuaternion& q) {
  btQuaternion twist(q.x(), 0, 0, q.w());
  if (twist.length2() < btScalar(1e-12)) twist = btQuaternion::getIdentity();
  twist.normalize();
  return q * twist.inverse();
}

btScalar Radians(float degrees) { return btScalar(degrees) * SIMD_RADS_PER_DEG; }

bool Active(const JointDrive& d) { return d.positionSpring > 0 || d.positionDamper > 0; }

// The range of limited angular axis i (0 twist, 1 and 2 swings) and the angle
// read against it: the twist on the circle around the middle of its range, so
// a range wider than half a turn (a shoulder's -60..170) is pushed back the
// short way when a blow carries the arm past one end.
btScalar LimitRange(const JointSettings& s, int i, btScalar angle, btScalar& low, btScalar& high) {
  if (i == 0) {
    low = Radians(s.lowAngularXLimit);
    high = Radians(s.highAngularXLimit);
    if (low > high) std::swap(low, high);
    const btScalar mid = (low + high) / 2;
    return mid + WrapAngle(angle - mid);
  }
  high = btFabs(Radians(i == 1 ? s.angularYLimit : s.angularZLimit));
  low = -high;
  return angle;
}

}  // namespace

JointConstraint::JointConstraint(btRigidBody& a, btRigidBody& b, JointState& joint)
    : btTypedConstraint(D6_CONSTRAINT_TYPE, a, b), joint_(joint) {
  setUserConstraintType(kUserType);
  refreshLocalFrames();
}

namespace {

// The tree solve under way on this thread (worlds step on several threads): the
// iterations skip the contact rows it solves. Set around Bullet's iteration.
thread_local const JointTreeSolver* tTree = nullptr;
thread_local btSingleConstraintRowSolver tContactRow = nullptr;

inline bool SkipsRow(const btSolverConstraint& c) { return tTree && tTree->Skips(c); }

btScalar ResolveContactRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  if (SkipsRow(c)) return 0;
  return tContactRow(a, b, c);
}


#if defined(__SSE2__)
// One sequential-impulse update of a two-sided row (joint rows; contacts use
// Bullet's own one-sided update), four lanes at a time: the Debian build of
// Bullet has no vector paths, and this update is a third of a fight's time.
// Lane 3 of Bullet's vectors is padding: masked out of sums and updates.
inline __m128 Load(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }  // not 16-byte aligned in this build

// One side's velocity change for a row impulse d (padding lane masked to 0).
inline void ApplyRowImpulse(btSolverBody& body, const btVector3& normal, const btVector3& angular, __m128 d) {
  _mm_storeu_ps(body.m_deltaLinearVelocity.m_floats,
               _mm_add_ps(Load(body.m_deltaLinearVelocity),
                          _mm_mul_ps(_mm_mul_ps(Load(normal), Load(body.m_invMass)), _mm_mul_ps(d, Load(body.m_linearFactor)))));
  _mm_storeu_ps(body.m_deltaAngularVelocity.m_floats,
               _mm_add_ps(Load(body.m_deltaAngularVelocity), _mm_mul_ps(Load(angular), _mm_mul_ps(d, Load(body.m_angularFactor)))));
}

btScalar ResolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Load(c.m_contactNormal1), Load(a.m_deltaLinearVelocity)),
                                   _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity))),
                        _mm_add_ps(_mm_mul_ps(Load(c.m_contactNormal2), Load(b.m_deltaLinearVelocity)),
                                   _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity))));
  v = _mm_and_ps(v, xyz);
  __m128 shuffled = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
  __m128 sums = _mm_add_ps(v, shuffled);
  shuffled = _mm_movehl_ps(shuffled, sums);
  sums = _mm_add_ss(sums, shuffled);
  const btScalar jv = _mm_cvtss_f32(sums);

  const btScalar applied = c.m_appliedImpulse;
  btScalar delta = c.m_rhs - applied * c.m_cfm - jv * c.m_jacDiagABInv;
  const btScalar sum = applied + delta;
  if (sum < c.m_lowerLimit) {
    delta = c.m_lowerLimit - applied;
    c.m_appliedImpulse = c.m_lowerLimit;
  } else if (sum > c.m_upperLimit) {
    delta = c.m_upperLimit - applied;
    c.m_appliedImpulse = c.m_upperLimit;
  } else {
    c.m_appliedImpulse = sum;
  }
  const __m128 d = _mm_and_ps(_mm_set1_ps(delta), xyz);
  if (a.m_originalBody) ApplyRowImpulse(a, c.m_contactNormal1, c.m_angularComponentA, d);
  if (b.m_originalBody) ApplyRowImpulse(b, c.m_contactNormal2, c.m_angularComponentB, d);
  return delta * (btScalar(1) / c.m_jacDiagABInv);
}
#endif

}  // namespace

void SoftRowSolver::convertContacts(btPersistentManifold** manifolds, int numManifolds,
                                    const btContactSolverInfo& infoGlobal) {
  // Bullet drops the contacts of a body that no axis lets move (its position
  // frozen, as the trunk's is during a kick) with a still body, as it does
  // between two still bodies: the pinned trunk turned through the floor as if
  // there were none. Such a body gets its inverse mass for the set-up; its
  // linear factor still keeps every impulse from moving it.
  pinned_.resize(0);
  for (int i = 0; i < numManifolds; ++i)
    for (const btCollisionObject* o : {manifolds[i]->getBody0(), manifolds[i]->getBody1()}) {
      const btRigidBody* rb = btRigidBody::upcast(o);
      if (!rb || rb->isStaticOrKinematicObject() || !(rb->getInvMass() > 0) || !rb->getLinearFactor().fuzzyZero())
        continue;
      const int id = getOrInitSolverBody(*const_cast<btCollisionObject*>(o), infoGlobal.m_timeStep);
      btSolverBody& body = m_tmpSolverBodyPool[id];
      if (!body.m_originalBody || !body.internalGetInvMass().fuzzyZero()) continue;
      body.internalSetInvMass(btVector3(1, 1, 1) * rb->getInvMass());
      pinned_.push_back(id);
    }
  btSequentialImpulseConstraintSolver::convertContacts(manifolds, numManifolds, infoGlobal);
  for (int i = 0; i < pinned_.size(); ++i) m_tmpSolverBodyPool[pinned_[i]].internalSetInvMass(btVector3(0, 0, 0));
}

void SoftRowSolver::RescaleFrozenContacts(btConstraintArray& rows) {
  // Bullet sets a contact row's effective mass up from the body's whole inverse
  // mass, even along axes its linear factor freezes. A body pinned in place (the
  // trunk during a kick) can then only turn, and the row gives it a fraction of
  // the impulse it needs per iteration: lying on the floor and turning, its
  // corners went into the floor for as long as the pin held. Rows of such bodies
  // are set up again from what the body can do.
  const auto frozen = [](const btSolverBody& b) {
    return b.m_originalBody && (b.m_linearFactor.x() != 1 || b.m_linearFactor.y() != 1 || b.m_linearFactor.z() != 1);
  };
  const auto linear = [](const btSolverBody& b, const btVector3& n) {
    if (!b.m_originalBody) return btScalar(0);
    const btScalar inv = b.m_originalBody->getInvMass();
    const btVector3& f = b.m_linearFactor;
    return inv * (n.x() * n.x() * f.x() + n.y() * n.y() * f.y() + n.z() * n.z() * f.z());
  };
  for (int i = 0; i < rows.size(); ++i) {
    btSolverConstraint& c = rows[i];
    const btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
    const btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
    if (!frozen(a) && !frozen(b)) continue;
    const btScalar k = linear(a, c.m_contactNormal1) + c.m_relpos1CrossNormal.dot(c.m_angularComponentA) +
                       linear(b, c.m_contactNormal2) + c.m_relpos2CrossNormal.dot(c.m_angularComponentB);
    if (!(k > SIMD_EPSILON) || !(c.m_jacDiagABInv > 0)) continue;
    const btScalar scale = (1 / k) / c.m_jacDiagABInv;
    c.m_jacDiagABInv *= scale;
    c.m_rhs *= scale;
    c.m_rhsPenetration *= scale;
    c.m_cfm *= scale;
  }
}

void SoftRowSolver::convertJoints(btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& infoGlobal) {
#if defined(__SSE2__)
  // Bullet chooses its row functions again when a solve starts; this runs after.
  setConstraintRowSolverGeneric(&ResolveRow);
#endif
  btSequentialImpulseConstraintSolver::convertJoints(constraints, numConstraints, infoGlobal);
  limitRows_.resizeNoInitialize(0);  // keeps its storage: no allocation per substep
  // Bullet has set each row up as  dLambda = D (b - J v) - cfm lambda  with
  // D = 1 / K. A soft row of softness gamma needs D' = 1 / (K + gamma) and
  // cfm = gamma D' (the form that converges for any gamma); rescale it here.
  const btTypedConstraint* current = nullptr;
  int row = 0;
  for (int i = 0; i < m_tmpSolverNonContactConstraintPool.size(); ++i) {
    btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[i];
    const auto* owner = static_cast<const btTypedConstraint*>(c.m_originalContactPoint);
    if (owner != current) {
      current = owner;
      row = 0;
    }
    const int index = row++;
    if (!owner || owner->getUserConstraintType() != JointConstraint::kUserType) continue;
    const auto* joint = static_cast<const JointConstraint*>(owner);
    // A joint pressed on the floor leaves the last word to the contacts (a foot
    // held at its end was pushed into the floor, a foot resting at its end slid
    // on), until it stands well past an end: a leg dragged over a foot that
    // friction holds, or a foot slammed down from a kick, bent the ankle 20-50
    // degrees past its ends.
    if (joint->rowIsLimit(index) && (!joint->pressedOnStill() || joint->rowPastLimit(index, kPressedLimitPast)))
      limitRows_.push_back(i);
    const btScalar gamma = static_cast<const JointConstraint*>(owner)->rowSoftness(index);
    if (gamma <= 0 || c.m_jacDiagABInv <= 0) continue;
    const btScalar d = c.m_jacDiagABInv;
    const btScalar soft = d / (1 + gamma * d);
    c.m_rhs *= soft / d;
    c.m_cfm = gamma * soft;
    c.m_jacDiagABInv = soft;
  }
}

btScalar SoftRowSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& infoGlobal, btIDebugDraw* debugDrawer) {
  // Bullet skips the joints' set-up for a group without rows: no limit rows of
  // an earlier group may be left.
  limitRows_.resizeNoInitialize(0);
  const btScalar r = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
      bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, infoGlobal, debugDrawer);
  RescaleFrozenContacts(m_tmpSolverContactConstraintPool);
  RescaleFrozenContacts(m_tmpSolverContactFrictionConstraintPool);
  // Every group is set up afresh (rows and solver bodies are rebuilt per group).
  // The position pass rides on Bullet's pseudo-velocities, integrated into the
  // poses only with split impulses on.
  if (treeSolve_) {
    JointTreeSolver::Pools pools;
    pools.bodies = &m_tmpSolverBodyPool;
    pools.joints = &m_tmpSolverNonContactConstraintPool;
    pools.contacts = &m_tmpSolverContactConstraintPool;
    tree_.Setup(pools, infoGlobal.m_numIterations, infoGlobal.m_splitImpulse != 0);
  } else {
    tree_.Clear();
  }
  return r;
}

btScalar SoftRowSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                                          btPersistentManifold** manifolds, int numManifolds,
                                                          btTypedConstraint** constraints, int numConstraints,
                                                          const btContactSolverInfo& infoGlobal,
                                                          btIDebugDraw* debugDrawer) {
  const btScalar r = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
      bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, infoGlobal, debugDrawer);
  // The contacts with still bodies get the last word: in each iteration the
  // friction rows come after them, and with a light limb at the end of a heavy
  // chain (a 1 kg foot under a 70 kg fighter) the joint and friction rows can
  // leave it sinking into the floor at metres a second after the iterations.
  // One more pass of these normal rows alone stops a point still sinking faster
  // than kLastWordFrom. It only pushes (taking impulse back here, with no joint
  // row to answer, would hold a lifting foot down), and slower points are left
  // as they are: pushing those too crept a standing ragdoll's feet up until it
  // fell.
  for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i) {
    btSolverConstraint& c = m_tmpSolverContactConstraintPool[i];
    btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
    btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
    if (a.m_originalBody && b.m_originalBody) continue;
    const btScalar jv = c.m_contactNormal1.dot(a.internalGetDeltaLinearVelocity()) +
                        c.m_relpos1CrossNormal.dot(a.internalGetDeltaAngularVelocity()) +
                        c.m_contactNormal2.dot(b.internalGetDeltaLinearVelocity()) +
                        c.m_relpos2CrossNormal.dot(b.internalGetDeltaAngularVelocity());
    const btScalar delta = c.m_rhs - c.m_appliedImpulse * c.m_cfm - jv * c.m_jacDiagABInv;
    if (!(delta > kLastWordFrom * c.m_jacDiagABInv)) continue;
    c.m_appliedImpulse += delta;
    a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, delta);
    b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, delta);
  }
  if (treeSolve_ && !tree_.empty()) tree_.SolvePositions(infoGlobal.m_splitImpulseTurnErp);
  return r;
}

btScalar SoftRowSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& infoGlobal, btIDebugDraw* debugDrawer) {
  // Each tree's rows exactly first, then the rows left to the iterations and the
  // contacts (the other order, joints last, let the test ragdoll's feet give
  // way: the contacts and friction must have the last word on the ground).
  btScalar residual = 0;
  const bool tree = treeSolve_ && !tree_.empty();
  if (tree && iteration < infoGlobal.m_numIterations) residual += tree_.Solve();
  // With contact rows in the block, Bullet's contact row function goes behind one
  // that skips them (only then: the check would cost the row-by-row solve).
  const bool skipping = tree && tree_.takesContacts();
  if (skipping && m_resolveSingleConstraintRowLowerLimit != &ResolveContactRow) {
    contactRow_ = m_resolveSingleConstraintRowLowerLimit;
    m_resolveSingleConstraintRowLowerLimit = &ResolveContactRow;
  } else if (!skipping && m_resolveSingleConstraintRowLowerLimit == &ResolveContactRow) {
    m_resolveSingleConstraintRowLowerLimit = contactRow_;
  }
  tTree = skipping ? &tree_ : nullptr;
  tContactRow = contactRow_;
  // In the cone, Bullet's pass over the friction rows is left out (an empty
  // pool) for the one below.
  const int frictionRows = m_tmpSolverContactFrictionConstraintPool.size();
  if (frictionCone_) m_tmpSolverContactFrictionConstraintPool.resizeNoInitialize(0);
  residual += btSequentialImpulseConstraintSolver::solveSingleIteration(
      iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, infoGlobal, debugDrawer);
  tTree = nullptr;
  if (frictionCone_) {
    m_tmpSolverContactFrictionConstraintPool.resizeNoInitialize(frictionRows);
    residual += SolveFrictionCone();
  }
  // The limit rows once more after the contacts: they are few, and without the
  // last word a limit gave way to the drives, contacts and heavy neighbours
  // solved after it (steady 5-10 degrees past the ends of knees and feet under
  // load). The tree solve takes its limits in its block instead.
  if (!tree) {
    for (int k = 0; k < limitRows_.size(); ++k) {
      btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[limitRows_[k]];
      const btScalar r = m_resolveSingleConstraintRowGeneric(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                             m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
      residual = btMax(residual, r * r);
    }
  }
  return residual;
}

btScalar SoftRowSolver::SolveFrictionCone() {
  // Bullet bounds a friction row only while its contact pushes, so the impulse
  // it was warm-started with stays on a point that has stopped pushing:
  // friction with no normal force (a box pushed past its friction bound stayed
  // put). Here such a point lets go of its friction first, so the points still
  // pushing take it up within the same pass. Each pushing point has two rows,
  // along the slip the step began with and across it: the first within
  // friction x normal impulse, the second within what that leaves of the
  // circle (bounded each on its own, the two would hold up to 1.4 times the
  // bound; with the first row alone, slip across it was free, and a planted
  // foot rocked from side to side at the solver step's rate).
  btConstraintArray& rows = m_tmpSolverContactFrictionConstraintPool;
  btScalar residual = 0;
  for (int sweep = 0; sweep < 2; ++sweep)
    for (int i = 0; i < rows.size();) {
      btSolverConstraint& along = rows[i];
      const int contact = along.m_frictionIndex;
      btSolverConstraint* across =
          i + 1 < rows.size() && rows[i + 1].m_frictionIndex == contact ? &rows[i + 1] : nullptr;
      i += across ? 2 : 1;
      const btScalar bound =
          along.m_friction * btMax(m_tmpSolverContactConstraintPool[contact].m_appliedImpulse, btScalar(0));
      const bool pushing = bound > 0;
      if (pushing != (sweep == 1)) continue;
      for (btSolverConstraint* f : {&along, across}) {
        if (!f) continue;
        btScalar room = 0;
        if (pushing && f == &along) room = bound;
        if (pushing && f == across)
          room = btSqrt(btMax(btScalar(0), bound * bound - along.m_appliedImpulse * along.m_appliedImpulse));
        f->m_lowerLimit = -room;
        f->m_upperLimit = room;
        const btScalar r = m_resolveSingleConstraintRowGeneric(m_tmpSolverBodyPool[f->m_solverBodyIdA],
                                                               m_tmpSolverBodyPool[f->m_solverBodyIdB], *f);
        residual += r * r;
      }
    }
  return residual;
}

void JointConstraint::addLinearRow(const btVector3& n, const btVector3& rA, const btVector3& rB, btScalar rhs,
                                   btScalar lo, btScalar hi) {
  if (rowCount_ >= 12) return;
  Row& r = rows_[rowCount_++];
  r.linA = n;
  r.angA = rA.cross(n);
  r.linB = -n;
  r.angB = -rB.cross(n);
  r.rhs = rhs;
  r.gamma = 0;
  r.lo = lo;
  r.hi = hi;
}

void JointConstraint::addAngularRow(const btVector3& n, btScalar rhs, btScalar gamma, btScalar lo, btScalar hi) {
  if (rowCount_ >= 12) return;
  Row& r = rows_[rowCount_++];
  r.linA = btVector3(0, 0, 0);
  r.angA = n;
  r.linB = btVector3(0, 0, 0);
  r.angB = -n;
  r.rhs = rhs;
  r.gamma = gamma;
  r.lo = lo;
  r.hi = hi;
}

void JointConstraint::refreshLocalFrames() {
  const BodyState& bs = joint_.body->state();
  shapesB_ = bs.shapeVersion;
  localB_ = bs.principalInv * joint_.frameB;
  if (joint_.frame.connectedBody) {
    const BodyState& as = joint_.frame.connectedBody->state();
    shapesA_ = as.shapeVersion;
    localA_ = as.principalInv * joint_.frameA;
  } else {
    shapesA_ = 0;
    localA_ = joint_.frameA;  // a world frame
  }
}

void JointConstraint::buildRows(btScalar h) {
  rowCount_ = 0;
  rowStep_ = h;
  limitCount_ = 0;
  const btRigidBody& rbA = getRigidBodyA();
  const btRigidBody& rbB = getRigidBodyB();
  if (rbA.getInvMass() == 0 && rbB.getInvMass() == 0) return;
  if (joint_.body->state().shapeVersion != shapesB_ ||
      (joint_.frame.connectedBody && joint_.frame.connectedBody->state().shapeVersion != shapesA_))
    refreshLocalFrames();
  const JointSettings& s = joint_.settings;
  const btScalar fps = 1 / h;
  Frames f;
  f.b = rbB.getCenterOfMassTransform() * localB_;
  f.a = joint_.frame.connectedBody ? rbA.getCenterOfMassTransform() * localA_ : localA_;
  const btMatrix3x3& basisA = f.a.getBasis();
  const btMatrix3x3& basisB = f.b.getBasis();

  // Linear: B's anchor relative to A's, along A's joint axes.
  const JointMotion linear[3] = {s.xMotion, s.yMotion, s.zMotion};
  const btVector3 pA = f.a.getOrigin(), pB = f.b.getOrigin();
  const btVector3 rA = pA - rbA.getCenterOfMassPosition();
  const btVector3 rB = pB - rbB.getCenterOfMassPosition();
  const btVector3 d = pB - pA;
  for (int i = 0; i < 3; ++i) {
    if (linear[i] == JointMotion::Free) continue;
    const btVector3 n = basisA.getColumn(i);
    const btScalar sPos = d.dot(n);
    if (linear[i] == JointMotion::Locked) {
      addLinearRow(n, rA, rB, kHardErp * fps * sPos, -SIMD_INFINITY, SIMD_INFINITY);
      continue;
    }
    const btScalar limit = btMax(btScalar(0), btScalar(s.linearLimit));
    if (sPos > limit - kLinearLimitMargin) {
      const btScalar gap = limit - sPos;  // negative when violated
      addLinearRow(n, rA, rB, -gap * fps * (gap < 0 ? kHardErp : 1), 0, SIMD_INFINITY);
    }
    if (sPos < -limit + kLinearLimitMargin) {
      const btScalar gap = sPos + limit;
      addLinearRow(n, rA, rB, gap * fps * (gap < 0 ? kHardErp : 1), -SIMD_INFINITY, 0);
    }
  }

  const JointMotion angular[3] = {s.angularXMotion, s.angularYMotion, s.angularZMotion};
  const bool anyAngular =
      angular[0] != JointMotion::Free || angular[1] != JointMotion::Free || angular[2] != JointMotion::Free;
  const bool driveX = Active(s.angularXDrive) && s.angularXMotion != JointMotion::Locked;
  const bool driveYZ = Active(s.angularYZDrive) &&
                       (s.angularYMotion != JointMotion::Locked || s.angularZMotion != JointMotion::Locked);
  if (!anyAngular && !driveX && !driveYZ) return;
  // B's joint frame seen from A's, from the two bases (one matrix-to-quaternion
  // conversion instead of one per side).
  btQuaternion q;
  (basisA.transposeTimes(basisB)).getRotation(q);
  if (q.w() < 0) q = btQuaternion(-q.x(), -q.y(), -q.z(), -q.w());
  // The drives before the locked and limited axes: the solver goes through a
  // joint's rows in order, and a stiff drive solved after a limit it pulls
  // against (a knee or a foot driven into its end) undid most of the limit's
  // correction in every iteration.
  if (driveX || driveYZ) addDriveRows(q, basisB, h);

  if (anyAngular) {
    // Angular limits: twist about X (seen on B), swings about A's Y and Z. A
    // locked axis only needs an error that grows with the angle and has its
    // sign (2 sin(angle / 2) from the quaternion); a limited one needs the angle.
    btScalar angle[3] = {2 * q.x(), 0, 0};
    if (angular[0] == JointMotion::Limited) angle[0] = WrapAngle(2 * std::atan2(q.x(), q.w()));
    if (angular[1] != JointMotion::Free || angular[2] != JointMotion::Free) {
      const btQuaternion swingQ = SwingOf(q);
      const bool limited = angular[1] == JointMotion::Limited || angular[2] == JointMotion::Limited;
      const btVector3 swing = limited ? RotationVector(swingQ) : SmallRotationVector(swingQ);
      angle[1] = swing.y();
      angle[2] = swing.z();
    }
    const btVector3 axes[3] = {basisB.getColumn(0), basisA.getColumn(1), basisA.getColumn(2)};
    for (int i = 0; i < 3; ++i) {
      if (angular[i] == JointMotion::Free) continue;
      const btVector3& n = axes[i];
      if (angular[i] == JointMotion::Locked) {
        addAngularRow(n, kHardErp * fps * angle[i], 0, -SIMD_INFINITY, SIMD_INFINITY);
        continue;
      }
      btScalar low, high;
      const btScalar a = LimitRange(s, i, angle[i], low, high);
      // A limit row appears before the joint reaches its end: within a margin,
      // or farther when it turns toward the end fast enough to pass it within
      // the step (a speculative row: it lets the gap close, no more).
      const btScalar turn = joint_.world->state().limitProjection
                                ? (rbB.getAngularVelocity() - rbA.getAngularVelocity()).dot(n) * h * kLimitLookAhead
                                : 0;
      limits_[limitCount_++] = {n, a, low, high};
      if (a + btMax(turn, btScalar(0)) > high - kLimitMargin) {
        const btScalar gap = high - a;
        addAngularRow(n, -gap * fps * (gap < 0 ? kHardErp : 1), 0, 0, SIMD_INFINITY);
      }
      if (a + btMin(turn, btScalar(0)) < low + kLimitMargin) {
        const btScalar gap = a - low;
        addAngularRow(n, gap * fps * (gap < 0 ? kHardErp : 1), 0, -SIMD_INFINITY, 0);
      }
    }
  }
}

bool JointConstraint::rowPastLimit(int row, btScalar by) const {
  if (!rowIsLimit(row)) return false;
  const Row& r = rows_[row];
  const btScalar past = r.rhs * rowStep_ / kHardErp;  // a passed limit's bias is kHardErp * past / h
  return r.lo == 0 ? past > by : -past > by;
}

bool JointConstraint::pressedOnStill() const {
  return joint_.body->state().grounded || (joint_.frame.connectedBody && joint_.frame.connectedBody->state().grounded);
}

bool JointConstraint::projectLimits(btScalar tolerance, btScalar maxStep, btScalar limbStep, bool limbOnly) {
  const JointSettings& s = joint_.settings;
  const JointMotion angular[3] = {s.angularXMotion, s.angularYMotion, s.angularZMotion};
  if (angular[0] != JointMotion::Limited && angular[1] != JointMotion::Limited && angular[2] != JointMotion::Limited)
    return false;
  btRigidBody& rbA = getRigidBodyA();
  btRigidBody& rbB = getRigidBodyB();
  // Most joints are well inside their range: the angles the step began with,
  // carried on by the turning rate the step ended with, tell without the
  // trigonometry below.
  const btScalar h = joint_.world->state().substepTime;
  const btVector3 rate = rbB.getAngularVelocity() - rbA.getAngularVelocity();
  // The guess is not trusted for a body that turned fast within the step (a
  // struck limb): Bullet caps a body's turn per step, so the two bodies may
  // have turned apart by something else than their rates say.
  bool near = rbA.getAngularVelocity().length2() * h * h > kProjectionGuessSpin * kProjectionGuessSpin ||
              rbB.getAngularVelocity().length2() * h * h > kProjectionGuessSpin * kProjectionGuessSpin;
  const btScalar spin = rate.length() * h;
  for (int i = 0; i < limitCount_ && !near; ++i) {
    const LimitState& l = limits_[i];
    // The angle is read from a first-order guess: the faster the joint turned
    // within the step, the farther the guess may be off (a limb flung by a
    // blow turns a third of a radian in a step). A joint far out on two axes
    // (a swing near a right angle) reads one angle moved by more than the turn
    // about that axis, up to about the whole turn and a half.
    const btScalar turned = rate.dot(l.axis) * h;
    const btScalar a = l.angle + turned;
    const btScalar safety = kProjectionSafety + btMax(btFabs(turned) / 2, kProjectionGuessSpread * spin);
    near = a > l.high + tolerance - safety || a < l.low - tolerance + safety;
  }
  if (!near) return false;
  const bool movesA = joint_.frame.connectedBody && rbA.getInvMass() > 0;
  if (rbB.getInvMass() == 0 && !movesA) return false;
  if (joint_.body->state().shapeVersion != shapesB_ ||
      (joint_.frame.connectedBody && joint_.frame.connectedBody->state().shapeVersion != shapesA_))
    refreshLocalFrames();
  WorldState& world = joint_.world->state();
  bool moved = false;
  // Repeated: the whole-limb turn is first order (see kLimbProjectionPasses).
  for (int pass = 0; pass < WorldState::kLimbProjectionPasses; ++pass) {
    const btTransform fb = rbB.getCenterOfMassTransform() * localB_;
    const btTransform fa = joint_.frame.connectedBody ? rbA.getCenterOfMassTransform() * localA_ : localA_;
    btQuaternion q;
    (fa.getBasis().transposeTimes(fb.getBasis())).getRotation(q);
    if (q.w() < 0) q = btQuaternion(-q.x(), -q.y(), -q.z(), -q.w());
    btScalar angle[3] = {WrapAngle(2 * std::atan2(q.x(), q.w())), 0, 0};
    if (angular[1] == JointMotion::Limited || angular[2] == JointMotion::Limited) {
      const btVector3 swing = RotationVector(SwingOf(q));
      angle[1] = swing.y();
      angle[2] = swing.z();
    }
    const btVector3 axes[3] = {fb.getBasis().getColumn(0), fa.getBasis().getColumn(1), fa.getBasis().getColumn(2)};
    // How far B must turn back about each axis (its angle's sign) to come to
    // within `tolerance` of the ends.
    btScalar past[3] = {0, 0, 0};
    btScalar farthest = 0;
    for (int i = 0; i < 3; ++i) {
      if (angular[i] != JointMotion::Limited) continue;
      btScalar low, high;
      const btScalar a = LimitRange(s, i, angle[i], low, high);
      if (a > high + tolerance) past[i] = a - high - tolerance;
      else if (a < low - tolerance) past[i] = a - low + tolerance;
      farthest = btMax(farthest, btFabs(past[i]));
    }
    if (farthest == 0) return moved;
    // Far out, a limb resting on something still turns too: it slides over
    // the surface (an arm under a falling body, a foot dragged over the floor)
    // rather than the joint giving way to the contacts.
    const bool pressedToo = farthest > WorldState::kPressedProjectionPast;
    const btScalar step = pressedToo ? btMax(maxStep, WorldState::kPressedProjectionStep) : maxStep;
    btVector3 turn(0, 0, 0), limbTurn(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
      if (past[i] == 0) continue;
      turn += axes[i] * btClamped(past[i], -step, step);
      limbTurn += axes[i] * btClamped(past[i], -limbStep, limbStep);
    }
    if (turn.fuzzyZero()) return moved;
    const bool groundedB = joint_.body->state().grounded && !pressedToo;
    const bool groundedA = joint_.frame.connectedBody && joint_.frame.connectedBody->state().grounded && !pressedToo;
    // The limb beyond the joint turns back whole about the anchor: no joint within
    // it opens, so it may turn the whole way at once. Turning the joint's two
    // bodies alone pulls on their other joints (a chain under load stayed past its
    // ends, and a large turn tore a limb apart), so that is kept to small steps
    // and left for where the limb rests on something still.
    if (!groundedB && world.turnSubtree(joint_.body->state(), joint_, fb.getOrigin(), -limbTurn, pressedToo)) {
      moved = true;
      continue;
    }
    if (limbOnly) return moved;
    // Share the turn by how easily each side turns about it, both about the anchor
    // (so the linear joint stays closed); velocities are left as they are.
    const btVector3 n = turn.normalized();
    btScalar kB = rbB.getInvMass() > 0 ? n.dot(rbB.getInvInertiaTensorWorld() * n) : 0;
    btScalar kA = movesA ? n.dot(rbA.getInvInertiaTensorWorld() * n) : 0;
    if (groundedB && !groundedA && kA > 0) kB = 0;
    if (groundedA && !groundedB && kB > 0) kA = 0;
    if (kA + kB <= 0) return moved;
    auto rotateAbout = [](btRigidBody& rb, const btVector3& pivot, const btVector3& rotation) {
      const btScalar angle = rotation.length();
      if (angle < btScalar(1e-9)) return;
      const btQuaternion r(rotation / angle, angle);
      btTransform t = rb.getCenterOfMassTransform();
      t.setOrigin(pivot + quatRotate(r, t.getOrigin() - pivot));
      t.setRotation((r * t.getRotation()).normalized());
      rb.setCenterOfMassTransform(t);
    };
    rotateAbout(rbB, fb.getOrigin(), -turn * (kB / (kA + kB)));
    if (movesA) rotateAbout(rbA, fa.getOrigin(), turn * (kA / (kA + kB)));
    return true;
  }
  return moved;
}

void JointConstraint::addDriveRows(const btQuaternion& rel, const btMatrix3x3& basisB, btScalar h) {
  const JointSettings& s = joint_.settings;
  const bool on[3] = {Active(s.angularXDrive) && s.angularXMotion != JointMotion::Locked,
                      Active(s.angularYZDrive) && s.angularYMotion != JointMotion::Locked,
                      Active(s.angularYZDrive) && s.angularZMotion != JointMotion::Locked};
  btQuaternion target = ToBt(s.targetRotation);
  if (!(target.length2() > btScalar(1e-12)) || !std::isfinite(target.length2())) target = btQuaternion::getIdentity();
  target.normalize();
  const btQuaternion goal = target.inverse();
  const btVector3 error = RotationVector(rel.inverse() * goal);  // in B's joint frame
  for (int i = 0; i < 3; ++i) {
    if (!on[i]) continue;
    const JointDrive& drive = i == 0 ? s.angularXDrive : s.angularYZDrive;
    const btScalar k = btMax(btScalar(0), btScalar(drive.positionSpring));
    const btScalar damper = btMax(btScalar(0), btScalar(drive.positionDamper));
    const btScalar denom = h * k + damper;
    const btScalar erp = h * k / denom;
    const btScalar gamma = 1 / (h * denom);
    const btScalar phi = -error[i];  // B's angle past the goal
    const btScalar maxImpulse =
        std::isfinite(drive.maximumForce) ? btFabs(btScalar(drive.maximumForce)) * h : SIMD_INFINITY;
    addAngularRow(basisB.getColumn(i), erp / h * phi, gamma, -maxImpulse, maxImpulse);
  }
}

void JointConstraint::getInfo1(btConstraintInfo1* info) {
  buildRows(joint_.world->state().substepTime);
  info->m_numConstraintRows = rowCount_;
  info->nub = 0;
}

void JointConstraint::getInfo2(btConstraintInfo2* info) {
  const int skip = info->rowskip;
  for (int i = 0; i < rowCount_; ++i) {
    const Row& r = rows_[i];
    for (int k = 0; k < 3; ++k) {
      info->m_J1linearAxis[i * skip + k] = r.linA[k];
      info->m_J1angularAxis[i * skip + k] = r.angA[k];
      if (info->m_J2linearAxis) info->m_J2linearAxis[i * skip + k] = r.linB[k];
      info->m_J2angularAxis[i * skip + k] = r.angB[k];
    }
    info->m_constraintError[i * skip] = r.rhs;
    info->cfm[i * skip] = 0;  // softness is applied by SoftRowSolver
    info->m_lowerLimit[i * skip] = r.lo;
    info->m_upperLimit[i * skip] = r.hi;
  }
}

}  // namespace physics

}  // namespace rb
