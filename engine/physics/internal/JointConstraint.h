#pragma once
// The configurable joint's solver rows. Included only by engine/physics/*.
#include <btBulletDynamicsCommon.h>

#include "engine/physics/internal/JointTree.h"

namespace rb {

namespace physics {

struct JointState;

// Sequential impulse solver that applies the softness of soft joint rows and,
// when asked, solves the joint rows of each tree of bodies directly (JointTree.h)
// once per iteration instead of row by row.
class SoftRowSolver : public btSequentialImpulseConstraintSolver {
 public:
  void setTreeSolve(bool on) { treeSolve_ = on; }
  // Friction of each contact point in a circle of two rows (World::SetContactFriction).
  void setFrictionCone(bool on) { frictionCone_ = on; }
  bool frictionCone() const { return frictionCone_; }
  bool treeSolve() const { return treeSolve_; }
  const JointTreeSolver::Counters& treeCounters() const { return tree_.counters(); }

 protected:
  void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& infoGlobal) override;
  void convertContacts(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& infoGlobal) override;
  btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                        const btContactSolverInfo& infoGlobal, btIDebugDraw* debugDrawer) override;
  btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                              int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                              const btContactSolverInfo& infoGlobal,
                                              btIDebugDraw* debugDrawer) override;
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                int numConstraints, const btContactSolverInfo& infoGlobal,
                                btIDebugDraw* debugDrawer) override;

 private:
  void RescaleFrozenContacts(btConstraintArray& rows);
  btScalar SolveFrictionCone();
  btAlignedObjectArray<int> pinned_;  // solver bodies given their inverse mass for the contact set-up
  bool treeSolve_ = false;
  bool frictionCone_ = false;
  btSingleConstraintRowSolver contactRow_ = nullptr;  // Bullet's one-sided row function
  JointTreeSolver tree_;
  btAlignedObjectArray<int> limitRows_;  // indices of the joints' limit rows in the non-contact pool
};

// One configurable joint as a single Bullet constraint: hard rows for locked and
// limited axes, soft (implicit spring-damper) rows for the drives.
class JointConstraint : public btTypedConstraint {
 public:
  JointConstraint(btRigidBody& a, btRigidBody& b, JointState& joint);
  void getInfo1(btConstraintInfo1* info) override;
  void getInfo2(btConstraintInfo2* info) override;
  void setParam(int, btScalar, int) override {}
  btScalar getParam(int, int) const override { return 0; }

  static constexpr int kUserType = 0x52424a54;
  // Softness (impulse per unit velocity error) of a row of the last getInfo1.
  btScalar rowSoftness(int row) const { return row < rowCount_ ? rows_[row].gamma : 0; }
  // The position correction in a hard row's target (its bias velocity).
  btScalar rowBias(int row) const { return row < rowCount_ && rows_[row].gamma == 0 ? rows_[row].rhs : 0; }
  // Whether either side was pressed on something still (the floor) after the
  // last solver step (known while the limit projection is on).
  bool pressedOnStill() const;
  // Whether a row of the last getInfo1 bounds a limited axis (one-sided, hard).
  bool rowIsLimit(int row) const {
    if (row >= rowCount_) return false;
    const Row& r = rows_[row];
    return r.gamma == 0 && ((r.lo == 0 && r.hi == SIMD_INFINITY) || (r.lo == -SIMD_INFINITY && r.hi == 0));
  }
  // Whether a limit row of the last getInfo1 stands more than `by` past its
  // limit (radians, metres for a linear one).
  bool rowPastLimit(int row, btScalar by) const;
  // Whether a row of the last getInfo1 belongs in a direct solve: a locked axis,
  // a drive, or a limit already passed (a limit row ahead of its limit only
  // bounds the approach and is left to the iterations).
  bool rowExact(int row) const {
    if (row >= rowCount_) return false;
    const Row& r = rows_[row];
    if (r.gamma > 0) return true;
    if (r.lo == -SIMD_INFINITY && r.hi == SIMD_INFINITY) return true;
    return (r.lo == 0 && r.rhs > 0) || (r.hi == 0 && r.rhs < 0);
  }

  // Turns the limb beyond the joint (about the joint's anchor, velocities
  // untouched) so limited angular axes come back to within `tolerance` radians
  // of their ends, at most `limbStep` per axis and turn, repeated up to
  // WorldState::kLimbProjectionPasses times; where that limb cannot turn whole
  // (it rests on something still, or closes a loop), the two bodies alone by
  // at most `maxStep`, unless `limbOnly`. A joint more than
  // WorldState::kPressedProjectionPast past turns a resting limb too, and its
  // two bodies by up to WorldState::kPressedProjectionStep. True when it moved
  // anything.
  bool projectLimits(btScalar tolerance, btScalar maxStep, btScalar limbStep, bool limbOnly);

  struct Frames {
    btTransform a, b;  // world joint frames of both sides
  };

 private:
  // Joint frames in each side's centre-of-mass frame (A's in world for a world
  // joint), rebuilt when a side's shapes, and so its centre of mass, change.
  void refreshLocalFrames();
  void addDriveRows(const btQuaternion& rel, const btMatrix3x3& basisB, btScalar h);
  struct Row {
    btVector3 linA, angA, linB, angB;
    btScalar rhs, gamma, lo, hi;
  };
  void buildRows(btScalar h);
  void addLinearRow(const btVector3& n, const btVector3& rA, const btVector3& rB, btScalar rhs, btScalar lo,
                    btScalar hi);
  void addAngularRow(const btVector3& n, btScalar rhs, btScalar gamma, btScalar lo, btScalar hi);

  JointState& joint_;
  btTransform localA_, localB_;
  int shapesA_ = 0, shapesB_ = 0;
  Row rows_[12];
  int rowCount_ = 0;
  btScalar rowStep_ = 0;  // h of the last buildRows
  // The limited angular axes as the last buildRows read them.
  struct LimitState {
    btVector3 axis;
    btScalar angle, low, high;
  };
  LimitState limits_[3];
  int limitCount_ = 0;
};

}  // namespace physics

}  // namespace rb
