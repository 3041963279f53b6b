#pragma once
// Bullet-side state of the physics layer. Included only by engine/physics/*.cpp.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace physics {

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline Quaternion FromBt(const btQuaternion& q) { return Quat(q.x(), q.y(), q.z(), q.w()); }

class JointConstraint;

struct ShapeInfo {
  const void* key = nullptr;
  bool trigger = false;
  Material material;
};

struct BodyState {
  World* world = nullptr;
  Body* facade = nullptr;
  int order = 0;  // creation index, for deterministic orderings
  void* user = nullptr;
  bool isStatic = false;
  float mass = 1.0f;
  bool kinematic = false;
  bool useGravity = true;
  int constraints = Freeze::None;
  CollisionDetectionMode detection = CollisionDetectionMode::Discrete;
  float drag = 0.0f, angularDrag = 0.05f;
  bool enabled = true;
  bool inWorld = false;

  std::vector<ShapeDesc> shapeDescs;
  std::vector<ShapeInfo> shapes;  // per compound child (or the single shape)
  std::vector<std::unique_ptr<btCollisionShape>> ownedShapes;
  btCollisionShape* rootShape = nullptr;
  bool allTriggers = false;
  btTransform principal = btTransform::getIdentity();  // centre-of-mass frame in the object frame
  btTransform principalInv = btTransform::getIdentity();
  btVector3 localInertia{1, 1, 1};  // per unit mass

  std::unique_ptr<btRigidBody> rb;

  // Accumulated until the next step.
  btVector3 force{0, 0, 0}, torque{0, 0, 0};          // applied at every substep
  btVector3 impulse{0, 0, 0}, angularImpulse{0, 0, 0};  // applied once
  btVector3 angularVelocityChange{0, 0, 0};
  btVector3 preStepVelocity{0, 0, 0};

  std::vector<JointState*> joints;  // joints attached on either side

  btTransform objectTransform() const { return rb->getWorldTransform() * principalInv; }
  const ShapeInfo* shapeAt(int childIndex) const {
    if (shapes.empty()) return nullptr;
    if (childIndex < 0 || childIndex >= static_cast<int>(shapes.size())) return &shapes[0];
    return &shapes[childIndex];
  }
};

struct JointState {
  World* world = nullptr;
  Joint* facade = nullptr;
  void* user = nullptr;
  Body* body = nullptr;
  JointFrameDesc frame;
  JointSettings settings;
  bool needsCapture = true;
  bool broken = false;
  bool inWorld = false;
  // Joint frames in each side's object frame (frameA in world for a world joint).
  btTransform frameA = btTransform::getIdentity();
  btTransform frameB = btTransform::getIdentity();
  std::unique_ptr<JointConstraint> constraint;
  btJointFeedback feedback;
};

// Broadphase pairs that must never meet (ignored shape pairs covering every shape
// of both bodies, or two bodies that nothing moves), and the per-point rules:
// trigger shapes and ignored shape pairs inside compounds, material averaging.
class FilteringDispatcher : public btCollisionDispatcher {
 public:
  FilteringDispatcher(btCollisionConfiguration* config, WorldState* world)
      : btCollisionDispatcher(config), world_(world) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

 private:
  WorldState* world_;
};

// Sequential impulse solver that applies the softness of soft joint rows.
class SoftRowSolver : public btSequentialImpulseConstraintSolver {
 protected:
  void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& infoGlobal) override;
};

struct WorldState {
  World* facade = nullptr;
  btVector3 gravity{0, -9.81f, 0};
  int substeps = World::kDefaultSubsteps;
  btScalar substepTime = 0.005f;  // h of the solver step under way
  int nextOrder = 0;

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<FilteringDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<SoftRowSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics;

  std::vector<std::unique_ptr<Body>> bodies;
  std::vector<Body*> bodyList;
  std::vector<std::unique_ptr<Joint>> joints;

  std::set<std::pair<const void*, const void*>> ignoredShapes;  // ordered pairs (min, max)
  std::set<std::pair<int, int>> ignoredBodies;                  // by creation order, fully ignored
  bool ignoresDirty = false;

  std::set<std::pair<const void*, const void*>> touching;  // shape pairs in contact
  std::vector<ContactEvent> events;
  std::vector<Joint*> broken;

  static std::pair<const void*, const void*> Ordered(const void* a, const void* b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
  }
  bool shapesIgnored(const void* a, const void* b) const {
    return !ignoredShapes.empty() && ignoredShapes.count(Ordered(a, b)) > 0;
  }
  static std::pair<int, int> OrderedBodies(int a, int b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); }

  void rebuildIgnoredBodies();
  void addBodyToWorld(BodyState& b);
  void removeBodyFromWorld(BodyState& b);
  void addJointToWorld(JointState& j);
  void removeJointFromWorld(JointState& j);
  void captureJoint(JointState& j);
  void substep(float h);
  void scanContacts();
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
  struct DriveAxis {
    btVector3 n;
    btScalar mass, k, d, erp, gamma, phi, maxImpulse;
  };
  int driveAxes(const Frames& f, btScalar h, DriveAxis* out) const;
  struct Row {
    btVector3 linA, angA, linB, angB;
    btScalar rhs, gamma, lo, hi;
  };
  void buildRows(btScalar h);
  void addLinearRow(const btVector3& n, const btVector3& rA, const btVector3& rB, btScalar rhs, btScalar lo,
                    btScalar hi);
  void addAngularRow(const btVector3& n, btScalar rhs, btScalar gamma, btScalar lo, btScalar hi);
  btScalar angularMass(const btVector3& n) const;

  JointState& joint_;
  Row rows_[12];
  int rowCount_ = 0;
};

}  // namespace physics
