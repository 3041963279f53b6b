#pragma once
// The configurable joint's solver rows. Included only by engine/physics/*.
#include <btBulletDynamicsCommon.h>

namespace rb {

namespace physics {

struct JointState;

// Sequential impulse solver that applies the softness of soft joint rows.
class SoftRowSolver : public btSequentialImpulseConstraintSolver {
 protected:
  void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& infoGlobal) override;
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
};

}  // namespace physics

}  // namespace rb
