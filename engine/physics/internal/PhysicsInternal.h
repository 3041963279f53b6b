#pragma once
// Bullet-side state of the physics layer. Included only by engine/physics/*.cpp.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/RoundBoxCollision.h"
#include "engine/physics/internal/ContactFilter.h"
#include "engine/physics/internal/JointConstraint.h"

namespace rb {

namespace physics {

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline Quaternion FromBt(const btQuaternion& q) { return Quat(q.x(), q.y(), q.z(), q.w()); }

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
  float sleepThreshold = 0.0f;
  float restDrag = 0.0f, restSpeed = 0.0f;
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
  int shapeVersion = 0;             // counts shape rebuilds (the centre of mass may move)
  // A capsule (segment p0-p1 and radius, centre-of-mass frame) holding the body's
  // shape, for a cheap test before the narrowphase; none for planes, empty
  // bodies and bodies of several shapes.
  struct Bound {
    bool valid = false;
    btVector3 p0{0, 0, 0}, p1{0, 0, 0};
    btScalar radius = 0;
    btVector3 world0{0, 0, 0}, world1{0, 0, 0};  // the segment in world space, this substep
  } bound;

  // Distance at which Bullet keeps contact points of this body at rest (from its
  // shape), and how far any point of it can move in the solver step under way.
  btScalar contactThreshold = 0;
  btScalar travel = 0;
  bool grounded = false;  // pressed on a still body in the last solver step
  int visit = 0;          // WorldState::turnSubtree's mark

  std::unique_ptr<btRigidBody> rb;

  // Accumulated until the next step.
  btVector3 force{0, 0, 0}, torque{0, 0, 0};          // applied at every substep
  btVector3 impulse{0, 0, 0}, angularImpulse{0, 0, 0};  // applied once
  btVector3 angularVelocityChange{0, 0, 0};
  btVector3 preStepVelocity{0, 0, 0};

  std::vector<JointState*> joints;  // joints attached on either side
  World::SupportImpulse support;     // while the world's support probe is on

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

struct WorldState {
  World* facade = nullptr;
  btVector3 gravity{0, -9.81f, 0};
  int substeps = World::kDefaultSubsteps;
  btScalar substepTime = 0.005f;  // h of the solver step under way
  // World::SetLimitProjection: joints past their angular limits are turned back
  // after each solver step (positions only) to within kProjectionTolerance: the
  // limb beyond the joint whole by at most kLimbProjectionStep radians per axis
  // (less where its far end would move more than kLimbProjectionMove metres),
  // or, where it cannot turn whole, the joint's two bodies by kProjectionStep.
  // A second sweep turns limbs only (a joint nearer the root, turned later in
  // the first sweep, may have carried a limb out again). A joint more than
  // kPressedProjectionPast past its ends turns even where the limb rests on
  // something still (an arm under a falling body, a foot dragged over the
  // floor): the limb slides over the surface rather than the joint giving way,
  // and the two-body step may then be kPressedProjectionStep.
  bool limitProjection = true;
  static constexpr btScalar kProjectionTolerance = 0.02f;
  static constexpr btScalar kProjectionStep = 0.05f;
  static constexpr btScalar kLimbProjectionStep = 0.5f;
  static constexpr btScalar kLimbProjectionMove = 0.4f;
  static constexpr btScalar kPressedProjectionPast = 3 * SIMD_RADS_PER_DEG;
  static constexpr btScalar kPressedProjectionStep = 0.2f;
  // The whole-limb turn is a first-order one (the axes' turns added up), short
  // of the joint's range where the joint is far out on two axes: it is repeated
  // up to this many times.
  static constexpr int kLimbProjectionPasses = 4;
  // How deep a body may stay in a still body after a solver step before it is
  // lifted out (see liftOutOfStill).
  static constexpr btScalar kStillDepthAllowed = 0.005f;
  int nextOrder = 0;

  // What joints anchored to the world hold on to. Bullet's own fixed body is one
  // per process and every constraint added to it writes its list of constraints,
  // so worlds stepping on several threads would corrupt it; each world has its
  // own. Declared first so it outlives every joint and the dynamics world.
  std::unique_ptr<btRigidBody> fixedBody;

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  RoundBoxCollision::CreateFunc roundBox;  // outlives the dispatcher that holds it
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

  // Shape pairs in contact after the last solver step, sorted; the second buffer
  // is the next step's list, kept so that its storage is reused.
  std::vector<std::pair<const void*, const void*>> touching, touchingNext;
  World::StepProfile profile;
  bool profiling = false;
  bool supportProbe = false;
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
  void projectLimits();
  // Turns `root` and every body joined to it on its side of `via` (the limb
  // beyond a joint) rigidly about `pivot` by `rotation` (axis * angle; less
  // where that moves a body by more than kLimbProjectionMove), so no joint
  // within it opens. False, with nothing moved, when that side reaches a
  // still or world anchor, back round to the joint's other body, or a body
  // pressed on something still.
  // Turns the limb beyond `via` (root and what hangs on it) about `pivot`;
  // false, with nothing turned, where the limb is held by the world, closes a
  // loop back to the joint's other side or (unless `pressedToo`) rests on
  // something still.
  bool turnSubtree(BodyState& root, const JointState& via, const btVector3& pivot, const btVector3& rotation,
                   bool pressedToo);
  std::vector<BodyState*> subtree;  // turnSubtree's scratch, kept between steps
  int subtreeVisit = 0;
  void liftOutOfStill();
  void probeSupport();  // adds this solver step's contacts with still bodies to each body's support
};

inline BodyState* StateOf(const btCollisionObject* o) {
  return o ? static_cast<BodyState*>(o->getUserPointer()) : nullptr;
}

inline btVector3 FreezeLinear(int flags) {
  return btVector3((flags & Freeze::PositionX) ? 0 : 1, (flags & Freeze::PositionY) ? 0 : 1,
                   (flags & Freeze::PositionZ) ? 0 : 1);
}
inline btVector3 FreezeAngular(int flags) {
  return btVector3((flags & Freeze::RotationX) ? 0 : 1, (flags & Freeze::RotationY) ? 0 : 1,
                   (flags & Freeze::RotationZ) ? 0 : 1);
}

// A pose with a usable rotation (a zero quaternion reads as identity).
inline btTransform ToBtTransform(const Vector3& p, const Quaternion& q) {
  btQuaternion r = ToBt(q);
  if (r.length2() < btScalar(1e-12)) r = btQuaternion::getIdentity();
  r.normalize();
  return btTransform(r, ToBt(p));
}

inline constexpr Material kDefaultMaterial{};

// Body set-up from its descriptions (PhysicsShapes.cpp): the collision shape and
// centre-of-mass frame, the mass properties, and the continuous-collision sweep.
void BuildShapes(BodyState& b);
void ApplyMass(BodyState& b);
void ApplyContinuous(BodyState& b);
// Whether a moving body may sleep (its threshold, never while kinematic), and
// waking it when the game moves or pushes it.
void ApplySleep(BodyState& b);
void Wake(BodyState& b);

}  // namespace physics

}  // namespace rb
