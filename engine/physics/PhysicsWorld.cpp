// The world and its step: bodies, joints, contact filtering and contact reports.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/physics/internal/PhysicsInternal.h"

namespace physics {

namespace {

constexpr int kMovableGroup = 1;
constexpr int kStaticGroup = 2;
// A pair starts touching when its surfaces are this close, and stays touching
// until they are farther apart than kSeparated (so resting jitter is one episode).
constexpr btScalar kTouching = 0.005f;
constexpr btScalar kSeparated = 0.02f;
constexpr Material kDefaultMaterial{};

BodyState* StateOf(const btCollisionObject* o) { return o ? static_cast<BodyState*>(o->getUserPointer()) : nullptr; }

btVector3 FreezeLinear(int flags) {
  return btVector3((flags & Freeze::PositionX) ? 0 : 1, (flags & Freeze::PositionY) ? 0 : 1,
                   (flags & Freeze::PositionZ) ? 0 : 1);
}
btVector3 FreezeAngular(int flags) {
  return btVector3((flags & Freeze::RotationX) ? 0 : 1, (flags & Freeze::RotationY) ? 0 : 1,
                   (flags & Freeze::RotationZ) ? 0 : 1);
}

btTransform ToBtTransform(const Vector3& p, const Quaternion& q) {
  btQuaternion r = ToBt(q);
  if (r.length2() < btScalar(1e-12)) r = btQuaternion::getIdentity();
  r.normalize();
  return btTransform(r, ToBt(p));
}

btScalar Volume(const ShapeDesc& d) {
  switch (d.type) {
    case ShapeType::Box: return 8 * std::fabs(d.halfExtents.x * d.halfExtents.y * d.halfExtents.z);
    case ShapeType::Sphere: return btScalar(4.0 / 3.0) * SIMD_PI * d.radius * d.radius * d.radius;
    case ShapeType::Capsule: {
      const btScalar cyl = btMax(btScalar(0), btScalar(d.height - 2 * d.radius));
      return SIMD_PI * d.radius * d.radius * cyl + btScalar(4.0 / 3.0) * SIMD_PI * d.radius * d.radius * d.radius;
    }
    case ShapeType::Plane: return 0;
  }
  return 0;
}

// Smallest half size of a shape: what a continuous sweep must not skip over.
btScalar Thickness(const ShapeDesc& d) {
  switch (d.type) {
    case ShapeType::Box: return std::min({std::fabs(d.halfExtents.x), std::fabs(d.halfExtents.y), std::fabs(d.halfExtents.z)});
    case ShapeType::Sphere:
    case ShapeType::Capsule: return std::fabs(d.radius);
    case ShapeType::Plane: return 1;
  }
  return 1;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& d) {
  switch (d.type) {
    case ShapeType::Box: {
      const btVector3 half(std::max(std::fabs(d.halfExtents.x), 1e-4f), std::max(std::fabs(d.halfExtents.y), 1e-4f),
                           std::max(std::fabs(d.halfExtents.z), 1e-4f));
      auto box = std::make_unique<btBoxShape>(half);
      // Bullet keeps the margin inside the box; thin boxes need a thin margin.
      box->setMargin(std::min(btScalar(0.02), btScalar(0.2) * half[half.minAxis()]));
      return box;
    }
    case ShapeType::Sphere: return std::make_unique<btSphereShape>(std::max(std::fabs(d.radius), 1e-4f));
    case ShapeType::Capsule: {
      const btScalar r = std::max(std::fabs(d.radius), 1e-4f);
      const btScalar cyl = std::max(btScalar(0), btScalar(d.height) - 2 * r);
      if (d.direction == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
      if (d.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
      return std::make_unique<btCapsuleShape>(r, cyl);
    }
    case ShapeType::Plane: {
      btVector3 n = ToBt(d.rotation * d.normal);
      if (n.length2() < btScalar(1e-12)) n = btVector3(0, 1, 0);
      n.normalize();
      return std::make_unique<btStaticPlaneShape>(n, d.planeOffset + n.dot(ToBt(d.position)));
    }
  }
  return nullptr;
}

void ApplyMass(BodyState& b) {
  btRigidBody& rb = *b.rb;
  if (b.isStatic || b.kinematic) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    flags |= b.isStatic ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    if (b.kinematic) {
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
    }
  } else {
    const btScalar m = b.mass > 0 ? b.mass : btScalar(1e-6);
    rb.setMassProps(m, b.localInertia * m);
    rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
  }
  rb.updateInertiaTensor();
  rb.setGravity(b.useGravity && !b.isStatic && !b.kinematic ? b.world->state().gravity : btVector3(0, 0, 0));
}

void ApplyContinuous(BodyState& b) {
  const bool on = b.detection != CollisionDetectionMode::Discrete && !b.isStatic;
  btScalar thick = 1;
  for (const ShapeDesc& d : b.shapeDescs) thick = std::min(thick, Thickness(d));
  b.rb->setCcdMotionThreshold(on ? thick * btScalar(0.5) : 0);
  b.rb->setCcdSweptSphereRadius(on ? thick * btScalar(0.8) : 0);
}

// Builds the collision shape and the centre-of-mass frame from the descriptions.
void BuildShapes(BodyState& b) {
  b.ownedShapes.clear();
  b.shapes.clear();
  b.allTriggers = !b.shapeDescs.empty();
  for (const ShapeDesc& d : b.shapeDescs) {
    b.shapes.push_back({d.key, d.trigger, d.material.value_or(kDefaultMaterial)});
    b.allTriggers = b.allTriggers && d.trigger;
  }
  b.principal.setIdentity();
  b.localInertia = btVector3(btScalar(0.1), btScalar(0.1), btScalar(0.1));
  const size_t n = b.shapeDescs.size();
  if (n == 0) {
    b.ownedShapes.push_back(std::make_unique<btEmptyShape>());
    b.rootShape = b.ownedShapes.back().get();
  } else if (n == 1) {
    const ShapeDesc& d = b.shapeDescs[0];
    b.ownedShapes.push_back(MakeShape(d));
    b.rootShape = b.ownedShapes.back().get();
    if (d.type != ShapeType::Plane) {
      b.principal = ToBtTransform(d.position, d.rotation);
      b.rootShape->calculateLocalInertia(1, b.localInertia);
    }
  } else {
    std::vector<btTransform> local;
    std::vector<btCollisionShape*> children;
    std::vector<btScalar> masses;
    btScalar totalVolume = 0;
    for (const ShapeDesc& d : b.shapeDescs) totalVolume += Volume(d);
    for (const ShapeDesc& d : b.shapeDescs) {
      b.ownedShapes.push_back(MakeShape(d));
      children.push_back(b.ownedShapes.back().get());
      local.push_back(d.type == ShapeType::Plane ? btTransform::getIdentity() : ToBtTransform(d.position, d.rotation));
      masses.push_back(totalVolume > 0 ? Volume(d) / totalVolume : btScalar(1) / n);
    }
    auto probe = std::make_unique<btCompoundShape>(false, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) probe->addChildShape(local[i], children[i]);
    if (!b.isStatic) probe->calculatePrincipalAxisTransform(masses.data(), b.principal, b.localInertia);
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(n));
    const btTransform inv = b.principal.inverse();
    for (size_t i = 0; i < n; ++i) compound->addChildShape(inv * local[i], children[i]);
    b.rootShape = compound.get();
    b.ownedShapes.push_back(std::move(compound));
  }
  for (int i = 0; i < 3; ++i) b.localInertia[i] = btMax(b.localInertia[i], btScalar(1e-6));
  b.principalInv = b.principal.inverse();
}

// Unit joint basis: columns right = axis, up, forward = axis x secondary.
btMatrix3x3 JointBasis(const Vector3& axis, const Vector3& secondary) {
  btVector3 right = ToBt(axis);
  if (right.length2() < btScalar(1e-12)) right = btVector3(1, 0, 0);
  right.normalize();
  btVector3 forward = right.cross(ToBt(secondary));
  if (forward.length2() < btScalar(1e-12)) {
    // Secondary axis missing or parallel: take any direction across the axis.
    forward = right.cross(std::fabs(right.y()) < btScalar(0.9) ? btVector3(0, 1, 0) : btVector3(0, 0, 1));
  }
  forward.normalize();
  btVector3 up = forward.cross(right).normalized();
  return btMatrix3x3(right.x(), up.x(), forward.x(), right.y(), up.y(), forward.y(), right.z(), up.z(), forward.z());
}

}  // namespace

// ---------------------------------------------------------------- dispatcher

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

// ---------------------------------------------------------------- world state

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
  btRigidBody& rbA = j.frame.connectedBody ? *j.frame.connectedBody->state().rb : btTypedConstraint::getFixedBody();
  j.constraint = std::make_unique<JointConstraint>(rbA, *bs.rb, j);
  j.constraint->setJointFeedback(&j.feedback);
  dynamics->addConstraint(j.constraint.get(), !j.frame.enableCollision);
  j.inWorld = true;
}

void WorldState::removeJointFromWorld(JointState& j) {
  if (!j.inWorld) return;
  dynamics->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.inWorld = false;
}

void WorldState::captureJoint(JointState& j) {
  j.needsCapture = false;
  const btTransform tb = j.body->state().objectTransform();
  const btMatrix3x3 basis = JointBasis(j.frame.axis, j.frame.secondaryAxis);
  j.frameB.setOrigin(ToBt(j.frame.anchor));
  j.frameB.setBasis(j.frame.configuredInWorldSpace ? tb.getBasis().transpose() * basis : basis);
  const btTransform w = tb * j.frameB;
  j.frameA = j.frame.connectedBody ? j.frame.connectedBody->state().objectTransform().inverse() * w : w;
}

void WorldState::substep(float h) {
  substepTime = h;
  for (Body* body : bodyList) {
    BodyState& b = body->state();
    if (!b.inWorld || b.isStatic || b.kinematic) continue;
    // Drag as velocity *= 1 / (1 + h drag): any drag value stays stable.
    if (b.drag > 0) b.rb->setLinearVelocity(b.rb->getLinearVelocity() / (1 + h * b.drag));
    if (b.angularDrag > 0) b.rb->setAngularVelocity(b.rb->getAngularVelocity() / (1 + h * b.angularDrag));
    b.preStepVelocity = b.rb->getLinearVelocity();
    if (!b.force.fuzzyZero()) b.rb->applyCentralForce(b.force);
    if (!b.torque.fuzzyZero()) b.rb->applyTorque(b.torque);
  }
  for (auto& joint : joints) {
    JointState& j = joint->state();
    if (!j.inWorld) continue;
    j.feedback = btJointFeedback();
  }
  dynamics->stepSimulation(h, 0, h);
  for (auto& joint : joints) {
    JointState& j = joint->state();
    if (!j.inWorld || !std::isfinite(j.settings.breakForce)) continue;
    if (j.feedback.m_appliedForceBodyB.length() > j.settings.breakForce) {
      removeJointFromWorld(j);
      j.broken = true;
      broken.push_back(j.facade);
    }
  }
  scanContacts();
}

void WorldState::scanContacts() {
  std::set<std::pair<const void*, const void*>> now;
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
      if (touching.count(key)) {
        now.insert(key);
        continue;
      }
      if (d > kTouching || !now.insert(key).second) continue;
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

// ---------------------------------------------------------------- World

World::World() : s_(std::make_unique<WorldState>()) {
  s_->facade = this;
  s_->config = std::make_unique<btDefaultCollisionConfiguration>();
  s_->dispatcher = std::make_unique<FilteringDispatcher>(s_->config.get(), s_.get());
  s_->broadphase = std::make_unique<btDbvtBroadphase>();
  s_->solver = std::make_unique<SoftRowSolver>();
  s_->dynamics = std::make_unique<btDiscreteDynamicsWorld>(s_->dispatcher.get(), s_->broadphase.get(),
                                                           s_->solver.get(), s_->config.get());
  s_->dynamics->setGravity(s_->gravity);
  btContactSolverInfo& info = s_->dynamics->getSolverInfo();
  info.m_numIterations = 8;
  info.m_restitutionVelocityThreshold = 1.0f;  // slower impacts do not bounce
}

World::~World() {
  for (auto& j : s_->joints) s_->removeJointFromWorld(j->state());
  s_->joints.clear();
  for (auto& b : s_->bodies) s_->removeBodyFromWorld(b->state());
  s_->bodies.clear();
}

Vector3 World::gravity() const { return FromBt(s_->gravity); }
void World::setGravity(const Vector3& g) {
  s_->gravity = ToBt(g);
  s_->dynamics->setGravity(s_->gravity);
  for (Body* b : s_->bodyList) ApplyMass(b->state());
}
int World::substeps() const { return s_->substeps; }
void World::setSubsteps(int n) { s_->substeps = std::max(1, n); }
int World::solverIterations() const { return s_->dynamics->getSolverInfo().m_numIterations; }
void World::setSolverIterations(int n) { s_->dynamics->getSolverInfo().m_numIterations = std::max(1, n); }

Body* World::createBody(const BodyDesc& d) {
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
  b.shapeDescs = d.shapes;
  BuildShapes(b);
  btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, b.rootShape, btVector3(0, 0, 0));
  ci.m_friction = kDefaultMaterial.friction;
  ci.m_restitution = kDefaultMaterial.bounciness;
  b.rb = std::make_unique<btRigidBody>(ci);
  b.rb->setUserPointer(&b);
  b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b.rb->setActivationState(DISABLE_DEACTIVATION);
  b.rb->setDamping(0, 0);  // drag is applied per substep, see WorldState::substep
  const btTransform t = ToBtTransform(d.position, d.rotation) * b.principal;
  b.rb->setCenterOfMassTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  ApplyMass(b);
  ApplyContinuous(b);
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

void World::destroyBody(Body* body) {
  if (!body) return;
  BodyState& b = body->state();
  // Joints of the body go with it; joints that hung on it now hang on the world.
  std::vector<JointState*> attached = b.joints;
  for (JointState* j : attached) {
    if (j->body == body) {
      destroyJoint(j->facade);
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

Joint* World::createJoint(Body* body, const JointFrameDesc& frame, const JointSettings& settings, void* user) {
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

void World::destroyJoint(Joint* joint) {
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

void World::ignoreCollision(const void* a, const void* b, bool ignore) {
  if (!a || !b) return;
  const auto key = WorldState::Ordered(a, b);
  if (ignore) s_->ignoredShapes.insert(key);
  else s_->ignoredShapes.erase(key);
  s_->ignoresDirty = true;
}

bool World::isIgnoringCollision(const void* a, const void* b) const { return s_->shapesIgnored(a, b); }

void World::forgetShape(const void* shape) {
  const size_t before = s_->ignoredShapes.size();
  std::erase_if(s_->ignoredShapes, [&](const auto& p) { return p.first == shape || p.second == shape; });
  if (s_->ignoredShapes.size() != before) s_->ignoresDirty = true;
}

void World::step(float dt) {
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

// ---------------------------------------------------------------- Body

Body::Body(std::unique_ptr<BodyState> s) : s_(std::move(s)) {}
Body::~Body() = default;

void* Body::user() const { return s_->user; }
bool Body::isStatic() const { return s_->isStatic; }
World& Body::world() const { return *s_->world; }

Vector3 Body::position() const { return FromBt(s_->objectTransform().getOrigin()); }
Quaternion Body::rotation() const { return FromBt(s_->objectTransform().getRotation()); }
void Body::setPosition(const Vector3& p) { setPose(p, rotation()); }
void Body::setRotation(const Quaternion& q) { setPose(position(), q); }
void Body::setPose(const Vector3& p, const Quaternion& q) {
  const btTransform t = ToBtTransform(p, q) * s_->principal;
  s_->rb->setCenterOfMassTransform(t);
  s_->rb->setInterpolationWorldTransform(t);
  if (s_->inWorld) s_->world->state().dynamics->updateSingleAabb(s_->rb.get());
}

Vector3 Body::velocity() const { return FromBt(s_->rb->getLinearVelocity()); }
void Body::setVelocity(const Vector3& v) {
  if (s_->isStatic || s_->kinematic) return;
  s_->rb->setLinearVelocity(ToBt(v) * s_->rb->getLinearFactor());
}
Vector3 Body::angularVelocity() const { return FromBt(s_->rb->getAngularVelocity()); }
void Body::setAngularVelocity(const Vector3& w) {
  if (s_->isStatic || s_->kinematic) return;
  s_->rb->setAngularVelocity(ToBt(w) * s_->rb->getAngularFactor());
}

float Body::mass() const { return s_->mass; }
void Body::setMass(float m) {
  s_->mass = std::max(m, 1e-7f);
  ApplyMass(*s_);
}
bool Body::useGravity() const { return s_->useGravity; }
void Body::setUseGravity(bool on) {
  s_->useGravity = on;
  ApplyMass(*s_);
}
bool Body::isKinematic() const { return s_->kinematic; }
void Body::setKinematic(bool on) {
  if (s_->isStatic || s_->kinematic == on) return;
  s_->kinematic = on;
  ApplyMass(*s_);
  const btTransform t = s_->rb->getWorldTransform();
  s_->rb->setInterpolationWorldTransform(t);
}
CollisionDetectionMode Body::collisionDetectionMode() const { return s_->detection; }
void Body::setCollisionDetectionMode(CollisionDetectionMode m) {
  s_->detection = m;
  ApplyContinuous(*s_);
}
int Body::constraints() const { return s_->constraints; }
void Body::setConstraints(int flags) {
  s_->constraints = flags & Freeze::All;
  s_->rb->setLinearFactor(FreezeLinear(s_->constraints));
  s_->rb->setAngularFactor(FreezeAngular(s_->constraints));
}
float Body::drag() const { return s_->drag; }
float Body::angularDrag() const { return s_->angularDrag; }
void Body::setDrag(float linear, float angular) {
  s_->drag = std::max(0.0f, linear);
  s_->angularDrag = std::max(0.0f, angular);
}

void Body::addForce(const Vector3& f, ForceMode mode) {
  BodyState& b = *s_;
  if (b.isStatic || b.kinematic) return;
  const btVector3 v = ToBt(f);
  switch (mode) {
    case ForceMode::Force: b.force += v; break;
    case ForceMode::Acceleration: b.force += v * b.mass; break;
    case ForceMode::Impulse: b.impulse += v; break;
    case ForceMode::VelocityChange: b.impulse += v * b.mass; break;
  }
}

void Body::addForceAtPosition(const Vector3& f, const Vector3& p, ForceMode mode) {
  BodyState& b = *s_;
  if (b.isStatic || b.kinematic) return;
  addForce(f, mode);
  const btVector3 arm = ToBt(p) - b.rb->getCenterOfMassPosition();
  const btVector3 t = arm.cross(ToBt(f));
  switch (mode) {
    case ForceMode::Force: b.torque += t; break;
    case ForceMode::Acceleration: b.torque += t * b.mass; break;
    case ForceMode::Impulse: b.angularImpulse += t; break;
    case ForceMode::VelocityChange: b.angularImpulse += t * b.mass; break;
  }
}

void Body::addTorque(const Vector3& t, ForceMode mode) {
  BodyState& b = *s_;
  if (b.isStatic || b.kinematic) return;
  const btVector3 v = ToBt(t);
  const btMatrix3x3 inertia = b.rb->getWorldTransform().getBasis().scaled(b.localInertia * b.mass) *
                              b.rb->getWorldTransform().getBasis().transpose();
  switch (mode) {
    case ForceMode::Force: b.torque += v; break;
    case ForceMode::Acceleration: b.torque += inertia * v; break;
    case ForceMode::Impulse: b.angularImpulse += v; break;
    case ForceMode::VelocityChange: b.angularVelocityChange += v; break;
  }
}

Vector3 Body::worldCenterOfMass() const { return FromBt(s_->rb->getCenterOfMassPosition()); }

void Body::setShapes(std::vector<ShapeDesc> shapes) {
  BodyState& b = *s_;
  const btTransform object = b.objectTransform();
  const bool was = b.inWorld;
  WorldState& w = b.world->state();
  w.removeBodyFromWorld(b);
  b.shapeDescs = std::move(shapes);
  BuildShapes(b);
  b.rb->setCollisionShape(b.rootShape);
  const btTransform t = object * b.principal;
  b.rb->setCenterOfMassTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  ApplyMass(b);
  ApplyContinuous(b);
  if (was) w.addBodyToWorld(b);
  w.ignoresDirty = true;
}
const std::vector<ShapeDesc>& Body::shapes() const { return s_->shapeDescs; }

bool Body::enabled() const { return s_->enabled; }
void Body::setEnabled(bool on) {
  BodyState& b = *s_;
  if (b.enabled == on) return;
  b.enabled = on;
  WorldState& w = b.world->state();
  if (!on) {
    for (JointState* j : b.joints) w.removeJointFromWorld(*j);
    w.removeBodyFromWorld(b);
  } else {
    w.addBodyToWorld(b);
    for (JointState* j : b.joints) w.addJointToWorld(*j);
  }
}

// ---------------------------------------------------------------- Joint

Joint::Joint(std::unique_ptr<JointState> s) : s_(std::move(s)) {}
Joint::~Joint() = default;

Body* Joint::body() const { return s_->body; }
const JointFrameDesc& Joint::frame() const { return s_->frame; }
void Joint::setFrame(const JointFrameDesc& frame) {
  JointState& j = *s_;
  WorldState& w = j.world->state();
  if (frame.connectedBody != j.frame.connectedBody) {
    w.removeJointFromWorld(j);
    if (j.frame.connectedBody) {
      auto& v = j.frame.connectedBody->state().joints;
      v.erase(std::remove(v.begin(), v.end(), &j), v.end());
    }
    if (frame.connectedBody && frame.connectedBody != j.body) frame.connectedBody->state().joints.push_back(&j);
  }
  j.frame = frame;
  if (j.frame.connectedBody == j.body) j.frame.connectedBody = nullptr;
  j.needsCapture = true;
}
JointSettings& Joint::settings() { return s_->settings; }
const JointSettings& Joint::settings() const { return s_->settings; }
bool Joint::broken() const { return s_->broken; }
void* Joint::user() const { return s_->user; }

}  // namespace physics

namespace physics {

JointSettings FixedJointSettings(float breakForce) {
  JointSettings s;
  s.xMotion = s.yMotion = s.zMotion = JointMotion::Locked;
  s.angularXMotion = s.angularYMotion = s.angularZMotion = JointMotion::Locked;
  s.breakForce = breakForce;
  return s;
}

JointSettings HingeJointSettings(bool useLimits, float minDegrees, float maxDegrees, float breakForce) {
  JointSettings s = FixedJointSettings(breakForce);
  s.angularXMotion = useLimits ? JointMotion::Limited : JointMotion::Free;
  s.lowAngularXLimit = minDegrees;
  s.highAngularXLimit = maxDegrees;
  return s;
}

}  // namespace physics
