// The world and its step: bodies and joints entering and leaving, substeps.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/physics/internal/PhysicsInternal.h"

namespace rb {

namespace physics {

namespace {

constexpr int kMovableGroup = 1;
constexpr int kStaticGroup = 2;

}  // namespace

void WorldState::addBodyToWorld(BodyState& b) {
  if (b.inWorld) return;
  btRigidBody& rb = *b.rb;
  int flags = rb.getCollisionFlags();
  if (b.allTriggers || b.shapeDescs.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  else flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
  rb.setCollisionFlags(flags);
  if (b.isStatic) dynamics->addRigidBody(&rb, kStaticGroup, kMovableGroup);
  else dynamics->addRigidBody(&rb, kMovableGroup, kMovableGroup | kStaticGroup);
  b.inWorld = true;
}

void WorldState::removeBodyFromWorld(BodyState& b) {
  if (!b.inWorld) return;
  dynamics->removeRigidBody(b.rb.get());
  b.inWorld = false;
}

void WorldState::addJointToWorld(JointState& j) {
  if (j.inWorld || j.broken) return;
  BodyState& bs = j.body->state();
  if (!bs.inWorld) return;
  if (j.frame.connectedBody && !j.frame.connectedBody->state().inWorld) return;
  if (!j.frame.connectedBody && !fixedBody) {
    fixedBody = std::make_unique<btRigidBody>(btScalar(0), nullptr, nullptr);
    fixedBody->setMassProps(btScalar(0), btVector3(0, 0, 0));
  }
  btRigidBody& rbA = j.frame.connectedBody ? *j.frame.connectedBody->state().rb : *fixedBody;
  j.constraint = std::make_unique<JointConstraint>(rbA, *bs.rb, j);
  dynamics->addConstraint(j.constraint.get(), !j.frame.enableCollision);
  j.inWorld = true;
}

void WorldState::removeJointFromWorld(JointState& j) {
  if (!j.inWorld) return;
  dynamics->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.inWorld = false;
}

void WorldState::substep(float h) {
  substepTime = h;
  for (Body* body : bodyList) {
    BodyState& b = body->state();
    if (!b.inWorld || b.isStatic || b.kinematic) continue;
    // Drag as velocity *= 1 / (1 + h drag): any drag value stays stable.
    if (b.drag > 0) b.rb->setLinearVelocity(b.rb->getLinearVelocity() / (1 + h * b.drag));
    if (b.angularDrag > 0) b.rb->setAngularVelocity(b.rb->getAngularVelocity() / (1 + h * b.angularDrag));
    if (b.restDrag > 0 && b.restSpeed > 0) {
      const btScalar slow = 1 / (1 + h * b.restDrag);
      const btVector3 v = b.rb->getLinearVelocity(), w = b.rb->getAngularVelocity();
      if (v.length2() < b.restSpeed * b.restSpeed) b.rb->setLinearVelocity(v * slow);
      if ((w * Body::kSleepRadius).length2() < b.restSpeed * b.restSpeed) b.rb->setAngularVelocity(w * slow);
    }
    b.preStepVelocity = b.rb->getLinearVelocity();
    if (!b.force.fuzzyZero()) b.rb->applyCentralForce(b.force);
    if (!b.torque.fuzzyZero()) b.rb->applyTorque(b.torque);
  }
  for (auto& joint : joints) {
    JointState& j = joint->state();
    if (!j.inWorld) continue;
    // Only a joint that can break needs its forces summed.
    const bool breakable = std::isfinite(j.settings.breakForce);
    j.constraint->setJointFeedback(breakable ? &j.feedback : nullptr);
    if (breakable) j.feedback = btJointFeedback();
  }
  dynamics->stepSimulation(h, 0, h);
  if (limitProjection) projectLimits();
  liftOutOfStill();
  for (auto& joint : joints) {
    JointState& j = joint->state();
    if (!j.inWorld || !std::isfinite(j.settings.breakForce)) continue;
    if (j.feedback.m_appliedForceBodyB.length() > j.settings.breakForce) {
      removeJointFromWorld(j);
      j.broken = true;
      broken.push_back(j.facade);
    }
  }
  if (supportProbe) probeSupport();
  scanContacts();
  dispatcher->releaseSpeculativePoints();
}

void WorldState::probeSupport() {
  for (Body* body : bodyList) ++body->state().support.solverSteps;
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const bool still0 = m->getBody0()->isStaticOrKinematicObject(), still1 = m->getBody1()->isStaticOrKinematicObject();
    if (still0 == still1) continue;
    BodyState* b = StateOf(still0 ? m->getBody1() : m->getBody0());
    if (!b) continue;
    const btRigidBody& moving = *b->rb;
    const btCollisionObject* still = still0 ? m->getBody0() : m->getBody1();
    const btRigidBody* stillBody = btRigidBody::upcast(still);
    // The solver's impulses act on body 0 along +normal and its friction
    // directions, on body 1 the other way.
    const btScalar sign = still0 ? -1 : 1;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      const btVector3 f = p.m_lateralFrictionDir1 * p.m_appliedImpulseLateral1 +
                          p.m_lateralFrictionDir2 * p.m_appliedImpulseLateral2;
      // A point that no longer pushes but still holds friction counts too.
      if (!(p.m_appliedImpulse > 0) && f.fuzzyZero()) continue;
      World::SupportImpulse& s = b->support;
      s.normal += FromBt(p.m_normalWorldOnB * (sign * p.m_appliedImpulse));
      s.friction += FromBt(f * sign);
      s.frictionUsed += f.length();
      s.frictionBound += p.m_combinedFriction * btMax(p.m_appliedImpulse, btScalar(0));
      const btVector3 at = still0 ? p.m_positionWorldOnB : p.m_positionWorldOnA;
      btVector3 v = moving.getVelocityInLocalPoint(at - moving.getCenterOfMassPosition());
      if (stillBody) v -= stillBody->getVelocityInLocalPoint(at - stillBody->getCenterOfMassPosition());
      v -= p.m_normalWorldOnB * v.dot(p.m_normalWorldOnB);
      s.slip += v.length();
      ++s.pointSteps;
    }
  }
}

void WorldState::projectLimits() {
  // Bodies pressed on something still (the floor) are not turned by the
  // projection: turning a planted foot would slide it over the floor.
  for (Body* body : bodyList) body->state().grounded = false;
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const bool still0 = m->getBody0()->isStaticOrKinematicObject(), still1 = m->getBody1()->isStaticOrKinematicObject();
    if (still0 == still1) continue;
    for (int k = 0; k < m->getNumContacts(); ++k)
      if (m->getContactPoint(k).m_appliedImpulse > 0) {
        if (BodyState* b = StateOf(still0 ? m->getBody1() : m->getBody0())) b->grounded = true;
        break;
      }
  }
  for (bool limbOnly : {false, true})
    for (auto& joint : joints) {
      JointState& j = joint->state();
      if (j.inWorld) j.constraint->projectLimits(kProjectionTolerance, kProjectionStep, kLimbProjectionStep, limbOnly);
    }
}

bool WorldState::turnSubtree(BodyState& root, const JointState& via, const btVector3& pivot,
                             const btVector3& rotation, bool pressedToo) {
  const BodyState* other = via.frame.connectedBody ? &via.frame.connectedBody->state() : nullptr;
  if (&via.body->state() != &root) other = &via.body->state();
  ++subtreeVisit;
  subtree.clear();  // keeps its storage
  subtree.push_back(&root);
  root.visit = subtreeVisit;
  for (size_t i = 0; i < subtree.size(); ++i) {
    const BodyState& b = *subtree[i];
    if ((b.grounded && !pressedToo) || b.isStatic || b.kinematic || !b.inWorld) return false;
    for (const JointState* j : b.joints) {
      if (j == &via || !j->inWorld) continue;
      if (!j->frame.connectedBody) return false;  // held by the world
      BodyState& next = &j->body->state() == &b ? j->frame.connectedBody->state() : j->body->state();
      if (&next == other) return false;  // a loop back round to the joint's other side
      if (next.visit == subtreeVisit) continue;
      next.visit = subtreeVisit;
      subtree.push_back(&next);
    }
  }
  btScalar angle = rotation.length();
  if (angle < btScalar(1e-9)) return true;
  // A long limb turns less: its far end moves by at most kLimbProjectionMove
  // (the upper body turned about the waist swings the head and hands).
  btScalar reach = 0;
  for (const BodyState* b : subtree) {
    btVector3 center;
    btScalar radius;
    b->rb->getCollisionShape()->getBoundingSphere(center, radius);
    reach = btMax(reach, (b->rb->getCenterOfMassTransform() * center - pivot).length() + radius);
  }
  if (angle * reach > kLimbProjectionMove) angle = kLimbProjectionMove / reach;
  const btQuaternion r(rotation.normalized(), angle);
  for (BodyState* b : subtree) {
    btTransform t = b->rb->getCenterOfMassTransform();
    t.setOrigin(pivot + quatRotate(r, t.getOrigin() - pivot));
    t.setRotation((r * t.getRotation()).normalized());
    b->rb->setCenterOfMassTransform(t);
  }
  return true;
}

void WorldState::liftOutOfStill() {
  // A body turning fast as it lands (a foot slammed down from a kick spins up to
  // 100 rad/s within the step) ends the step deeper in the floor than its
  // contact rows allow: they hold the speed of its points along the normal, but
  // the points move on arcs, and whole corners had no point yet. Such a body is
  // lifted back out along the contact normal, its velocity left as it is (the
  // next step's contacts see it at rest on the surface). The still body's
  // surface is taken as the plane through its contact point; the moving body's
  // deepest point is its shape's support point against the normal.
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const bool still0 = m->getBody0()->isStaticOrKinematicObject(), still1 = m->getBody1()->isStaticOrKinematicObject();
    if (still0 == still1 || m->getNumContacts() == 0) continue;
    btRigidBody* moving = btRigidBody::upcast(const_cast<btCollisionObject*>(still0 ? m->getBody1() : m->getBody0()));
    if (!moving || moving->getInvMass() == 0 || !moving->isActive()) continue;
    const btManifoldPoint& point = m->getContactPoint(0);
    const btVector3 normal = still1 ? point.m_normalWorldOnB : -point.m_normalWorldOnB;  // toward the moving body
    const btVector3 onStill = still1 ? point.m_positionWorldOnB : point.m_positionWorldOnA;
    const btTransform& t = moving->getCenterOfMassTransform();
    btScalar deepest = 0;
    const auto support = [&](const btCollisionShape* shape, const btTransform& world) {
      if (!shape->isConvex()) return;
      const btVector3 local = static_cast<const btConvexShape*>(shape)->localGetSupportingVertex(-normal * world.getBasis());
      deepest = btMin(deepest, normal.dot(world * local - onStill));
    };
    const btCollisionShape* shape = moving->getCollisionShape();
    if (shape->isCompound()) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      const BodyState* state = StateOf(moving);
      for (int c = 0; c < compound->getNumChildShapes(); ++c) {
        const ShapeInfo* info = state ? state->shapeAt(c) : nullptr;
        if (info && info->trigger) continue;  // a trigger shape touches nothing
        support(compound->getChildShape(c), t * compound->getChildTransform(c));
      }
    } else {
      support(shape, t);
    }
    if (deepest >= -kStillDepthAllowed) continue;
    // Frozen axes stay where they are.
    btTransform lifted = t;
    lifted.setOrigin(t.getOrigin() + normal * (-deepest - kStillDepthAllowed) * moving->getLinearFactor());
    moving->setCenterOfMassTransform(lifted);
  }
}

World::World() : s_(std::make_unique<WorldState>()) {
  s_->facade = this;
  // How long a body that may sleep stays slow before it does (Bullet keeps
  // this for the whole process; every world here uses the same).
  gDeactivationTime = Body::kSleepAfterSeconds;
  s_->config = std::make_unique<btDefaultCollisionConfiguration>();
  s_->dispatcher = std::make_unique<FilteringDispatcher>(s_->config.get(), s_.get());
  // Round shapes against boxes by a direct test (see RoundBoxCollision).
  for (int round : {CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE}) {
    s_->dispatcher->registerCollisionCreateFunc(round, BOX_SHAPE_PROXYTYPE, &s_->roundBox);
    s_->dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, round, &s_->roundBox);
  }
  s_->broadphase = std::make_unique<btDbvtBroadphase>();
  s_->solver = std::make_unique<SoftRowSolver>();
  s_->dynamics = std::make_unique<btDiscreteDynamicsWorld>(s_->dispatcher.get(), s_->broadphase.get(),
                                                           s_->solver.get(), s_->config.get());
  s_->dynamics->setGravity(s_->gravity);
  btContactSolverInfo& info = s_->dynamics->getSolverInfo();
  info.m_numIterations = 8;
  info.m_restitutionVelocityThreshold = 1.0f;  // slower impacts do not bounce
  // Contacts correct their penetration in the velocity pass, however deep:
  // Bullet's split impulse would push a deep one out through pseudo-velocities
  // that the joint rows never see, so a jointed limb lying in the floor was
  // pushed out and pulled back every substep (limp bodies jerking for seconds).
  info.m_splitImpulsePenetrationThreshold = -BT_LARGE_FLOAT;
  // Static colliders keep their bounds until they are moved (Body::SetPose
  // updates them then), instead of having them recomputed every substep.
  s_->dynamics->setForceUpdateAllAabbs(false);
  s_->subtree.reserve(64);  // a fighter's limbs are a few bodies: no allocation while stepping
}

World::~World() {
  for (auto& j : s_->joints) s_->removeJointFromWorld(j->state());
  s_->joints.clear();
  for (auto& b : s_->bodies) s_->removeBodyFromWorld(b->state());
  s_->bodies.clear();
}

Vector3 World::gravity() const { return FromBt(s_->gravity); }
void World::SetGravity(const Vector3& g) {
  s_->gravity = ToBt(g);
  s_->dynamics->setGravity(s_->gravity);
  for (Body* b : s_->bodyList) ApplyMass(b->state());
}
int World::substeps() const { return s_->substeps; }
void World::SetSubsteps(int n) { s_->substeps = std::max(1, n); }
int World::solverIterations() const { return s_->dynamics->getSolverInfo().m_numIterations; }
void World::SetSolverIterations(int n) { s_->dynamics->getSolverInfo().m_numIterations = std::max(1, n); }
JointSolver World::jointSolver() const {
  return s_->solver->treeSolve() ? JointSolver::Tree : JointSolver::Iterative;
}
void World::SetJointSolver(JointSolver solver) { s_->solver->setTreeSolve(solver == JointSolver::Tree); }
ContactFriction World::contactFriction() const {
  return s_->solver->frictionCone() ? ContactFriction::Cone : ContactFriction::Row;
}
void World::SetContactFriction(ContactFriction friction) {
  const bool cone = friction == ContactFriction::Cone;
  s_->solver->setFrictionCone(cone);
  int& mode = s_->dynamics->getSolverInfo().m_solverMode;
  mode = cone ? mode | SOLVER_USE_2_FRICTION_DIRECTIONS : mode & ~SOLVER_USE_2_FRICTION_DIRECTIONS;
}
bool World::limitProjection() const { return s_->limitProjection; }
void World::SetLimitProjection(bool on) { s_->limitProjection = on; }

Body* World::CreateBody(const BodyDesc& d) {
  auto st = std::make_unique<BodyState>();
  BodyState& b = *st;
  b.world = this;
  b.order = s_->nextOrder++;
  b.user = d.user;
  b.isStatic = d.isStatic;
  b.mass = d.mass;
  b.kinematic = d.kinematic && !d.isStatic;
  b.useGravity = d.useGravity;
  b.constraints = d.constraints;
  b.detection = d.collisionDetectionMode;
  b.drag = d.drag;
  b.angularDrag = d.angularDrag;
  b.sleepThreshold = std::max(0.0f, d.sleepThreshold);
  b.restDrag = std::max(0.0f, d.restDrag);
  b.restSpeed = std::max(0.0f, d.restSpeed);
  b.shapeDescs = d.shapes;
  BuildShapes(b);
  btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, b.rootShape, btVector3(0, 0, 0));
  ci.m_friction = kDefaultMaterial.friction;
  ci.m_restitution = kDefaultMaterial.bounciness;
  b.rb = std::make_unique<btRigidBody>(ci);
  b.rb->setUserPointer(&b);
  b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  // Moving bodies sleep only when given a threshold; static ones rest, so their
  // bounds are not refreshed every substep.
  b.rb->setActivationState(b.isStatic ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
  b.rb->setDamping(0, 0);  // drag is applied per substep, see WorldState::substep
  const btTransform t = ToBtTransform(d.position, d.rotation) * b.principal;
  b.rb->setCenterOfMassTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  ApplyMass(b);
  ApplyContinuous(b);
  ApplySleep(b);
  b.rb->setLinearFactor(FreezeLinear(b.constraints));
  b.rb->setAngularFactor(FreezeAngular(b.constraints));
  Body* body = new Body(std::move(st));
  body->s_->facade = body;
  s_->bodies.emplace_back(body);
  s_->bodyList.push_back(body);
  s_->addBodyToWorld(body->state());
  s_->ignoresDirty = true;
  return body;
}

void World::DestroyBody(Body* body) {
  if (!body) return;
  BodyState& b = body->state();
  // Joints of the body go with it; joints that hung on it now hang on the world.
  std::vector<JointState*> attached = b.joints;
  for (JointState* j : attached) {
    if (j->body == body) {
      DestroyJoint(j->facade);
    } else {
      s_->removeJointFromWorld(*j);
      j->frame.connectedBody = nullptr;
      j->needsCapture = true;
      b.joints.erase(std::remove(b.joints.begin(), b.joints.end(), j), b.joints.end());
      s_->addJointToWorld(*j);
    }
  }
  s_->removeBodyFromWorld(b);
  s_->bodyList.erase(std::remove(s_->bodyList.begin(), s_->bodyList.end(), body), s_->bodyList.end());
  auto it = std::find_if(s_->bodies.begin(), s_->bodies.end(), [&](const auto& p) { return p.get() == body; });
  if (it != s_->bodies.end()) s_->bodies.erase(it);
  s_->ignoresDirty = true;
}

Joint* World::CreateJoint(Body* body, const JointFrameDesc& frame, const JointSettings& settings, void* user) {
  if (!body) return nullptr;
  auto st = std::make_unique<JointState>();
  JointState& j = *st;
  j.world = this;
  j.user = user;
  j.body = body;
  j.frame = frame;
  if (j.frame.connectedBody == body) j.frame.connectedBody = nullptr;
  j.settings = settings;
  Joint* joint = new Joint(std::move(st));
  joint->s_->facade = joint;
  s_->joints.emplace_back(joint);
  body->state().joints.push_back(&joint->state());
  if (j.frame.connectedBody) j.frame.connectedBody->state().joints.push_back(&joint->state());
  s_->captureJoint(joint->state());
  s_->addJointToWorld(joint->state());
  return joint;
}

void World::DestroyJoint(Joint* joint) {
  if (!joint) return;
  JointState& j = joint->state();
  s_->removeJointFromWorld(j);
  auto detach = [&](Body* b) {
    if (!b) return;
    auto& v = b->state().joints;
    v.erase(std::remove(v.begin(), v.end(), &j), v.end());
  };
  detach(j.body);
  detach(j.frame.connectedBody);
  s_->broken.erase(std::remove(s_->broken.begin(), s_->broken.end(), joint), s_->broken.end());
  auto it = std::find_if(s_->joints.begin(), s_->joints.end(), [&](const auto& p) { return p.get() == joint; });
  if (it != s_->joints.end()) s_->joints.erase(it);
}

void World::IgnoreCollision(const void* a, const void* b, bool ignore) {
  if (!a || !b) return;
  const auto key = WorldState::Ordered(a, b);
  if (ignore) s_->ignoredShapes.insert(key);
  else s_->ignoredShapes.erase(key);
  s_->ignoresDirty = true;
}

bool World::IsIgnoringCollision(const void* a, const void* b) const { return s_->shapesIgnored(a, b); }

void World::ForgetShape(const void* shape) {
  const size_t before = s_->ignoredShapes.size();
  std::erase_if(s_->ignoredShapes, [&](const auto& p) { return p.first == shape || p.second == shape; });
  if (s_->ignoredShapes.size() != before) s_->ignoresDirty = true;
}

void World::Step(float dt) {
  const auto start = s_->profiling ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
  StepOnce(dt);
  WorldState& w = *s_;
  ++w.profile.steps;
  for (const Body* body : w.bodyList) {
    const BodyState& b = body->state();
    if (b.inWorld && !b.isStatic && !b.kinematic) ++w.profile.bodySteps;
  }
  if (w.profiling) w.profile.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void World::SetSupportProbe(bool on) {
  s_->supportProbe = on;
  for (Body* body : s_->bodyList) body->state().support = {};
}

World::SupportImpulse World::TakeSupportImpulse(const Body* body) {
  if (!body) return {};
  SupportImpulse out = body->state().support;
  body->state().support = {};
  return out;
}

void World::SetProfiling(bool on) { s_->profiling = on; }
const World::StepProfile& World::profile() const { return s_->profile; }

void World::StepOnce(float dt) {
  WorldState& w = *s_;
  w.events.clear();
  w.broken.clear();
  // Contacts of pairs that just became ignored are dropped point by point by the
  // dispatcher, so touching pairs elsewhere keep their episodes.
  if (w.ignoresDirty) w.rebuildIgnoredBodies();
  for (auto& joint : w.joints) {
    JointState& j = joint->state();
    if (j.broken) continue;
    if (!(j.settings.breakForce > 0)) {
      w.removeJointFromWorld(j);
      j.broken = true;
      w.broken.push_back(j.facade);
      continue;
    }
    if (j.needsCapture) {
      w.removeJointFromWorld(j);
      w.captureJoint(j);
      w.addJointToWorld(j);
    }
  }
  for (Body* body : w.bodyList) {
    BodyState& b = body->state();
    if (b.inWorld && !b.isStatic && !b.kinematic) {
      btRigidBody& rb = *b.rb;
      const btVector3 lf = rb.getLinearFactor(), af = rb.getAngularFactor();
      btVector3 v = rb.getLinearVelocity() * lf;
      btVector3 omega = rb.getAngularVelocity() * af;
      v += b.impulse * rb.getInvMass() * lf;
      omega += (rb.getInvInertiaTensorWorld() * b.angularImpulse) * af + b.angularVelocityChange * af;
      rb.setLinearVelocity(v);
      rb.setAngularVelocity(omega);
    }
    b.impulse.setZero();
    b.angularImpulse.setZero();
    b.angularVelocityChange.setZero();
  }
  const int n = std::max(1, w.substeps);
  const float h = dt / static_cast<float>(n);
  if (h > 0)
    for (int i = 0; i < n; ++i) w.substep(h);
  for (Body* body : w.bodyList) {
    body->state().force.setZero();
    body->state().torque.setZero();
  }
}

const std::vector<ContactEvent>& World::contactEvents() const { return s_->events; }
const std::vector<Joint*>& World::brokenJoints() const { return s_->broken; }
const std::vector<Body*>& World::bodies() const { return s_->bodyList; }

}  // namespace physics

}  // namespace rb
