// Body: pose, velocities, mass, forces and shapes of one rigid body.
#include "engine/physics/PhysicsBody.h"

#include <algorithm>

#include "engine/physics/internal/PhysicsInternal.h"

namespace rb {

namespace physics {

Body::Body(std::unique_ptr<BodyState> s) : s_(std::move(s)) {}
// Defined here because destroying the unique_ptr needs the full BodyState, which the header only
// forward-declares.
Body::~Body() = default;

void* Body::user() const { return s_->user; }
bool Body::isStatic() const { return s_->isStatic; }
World& Body::world() const { return *s_->world; }

Vector3 Body::position() const { return FromBt(s_->objectTransform().getOrigin()); }
Quaternion Body::rotation() const { return FromBt(s_->objectTransform().getRotation()); }
void Body::SetPosition(const Vector3& p) { SetPose(p, rotation()); }
void Body::SetRotation(const Quaternion& q) { SetPose(position(), q); }
void Body::SetPose(const Vector3& p, const Quaternion& q) {
  // Bullet holds the centre-of-mass frame, so the object pose is multiplied by the principal
  // frame. With an unrotated body at (5,0,0) and a principal offset of (0,1,0), Bullet gets
  // (5,1,0).
  const btTransform t = ToBtTransform(p, q) * s_->principal;
  // A pose written back as it was read (a child's world pose recomposed from
  // its parent's differs in the last bits) is no move: it wakes nothing.
  const btTransform& was = s_->rb->getCenterOfMassTransform();
  // length2 is a squared distance, so 1e-10 means a shift of 0.00001. The dot product is taken
  // without its sign because q and -q are the same rotation.
  const bool moved = (t.getOrigin() - was.getOrigin()).length2() > btScalar(1e-10) ||
                     btFabs(t.getRotation().dot(was.getRotation())) < btScalar(1 - 1e-9);
  s_->rb->setCenterOfMassTransform(t);
  // Bullet derives a kinematic body's velocity from the gap between this transform and the current
  // one. Making them equal keeps a teleport from counting as motion.
  s_->rb->setInterpolationWorldTransform(t);
  if (moved) Wake(*s_);
  // Refreshes the broadphase box at once, so queries made before the next step find the body at
  // its new place.
  if (s_->inWorld) s_->world->state().dynamics->updateSingleAabb(s_->rb.get());
}

Vector3 Body::velocity() const { return FromBt(s_->rb->getLinearVelocity()); }
void Body::SetVelocity(const Vector3& v) {
  if (s_->isStatic || s_->kinematic) return;
  // The factor works per axis: with (1,0,1), a velocity of (3,4,5) becomes (3,0,5).
  s_->rb->setLinearVelocity(ToBt(v) * s_->rb->getLinearFactor());
  Wake(*s_);
}
Vector3 Body::angularVelocity() const { return FromBt(s_->rb->getAngularVelocity()); }
void Body::SetAngularVelocity(const Vector3& w) {
  if (s_->isStatic || s_->kinematic) return;
  s_->rb->setAngularVelocity(ToBt(w) * s_->rb->getAngularFactor());
  Wake(*s_);
}

float Body::mass() const { return s_->mass; }
void Body::SetMass(float m) {
  // Zero or negative input becomes 1e-7, because Bullet treats a mass of 0 as immovable.
  s_->mass = std::max(m, 1e-7f);
  ApplyMass(*s_);
  Wake(*s_);
}
bool Body::useGravity() const { return s_->useGravity; }
void Body::SetUseGravity(bool on) {
  s_->useGravity = on;
  ApplyMass(*s_);
  Wake(*s_);
}
bool Body::isKinematic() const { return s_->kinematic; }
void Body::SetKinematic(bool on) {
  if (s_->isStatic || s_->kinematic == on) return;
  s_->kinematic = on;
  ApplyMass(*s_);
  const btTransform t = s_->rb->getWorldTransform();
  // Drops any older interpolation pose, so the switch itself yields no velocity.
  s_->rb->setInterpolationWorldTransform(t);
  ApplySleep(*s_);
  Wake(*s_);
}
CollisionDetectionMode Body::collisionDetectionMode() const { return s_->detection; }
void Body::SetCollisionDetectionMode(CollisionDetectionMode m) {
  s_->detection = m;
  ApplyContinuous(*s_);
}
int Body::constraints() const { return s_->constraints; }
void Body::SetConstraints(int flags) {
  s_->constraints = flags & Freeze::All;
  s_->rb->setLinearFactor(FreezeLinear(s_->constraints));
  s_->rb->setAngularFactor(FreezeAngular(s_->constraints));
  Wake(*s_);
}
float Body::drag() const { return s_->drag; }
float Body::angularDrag() const { return s_->angularDrag; }
void Body::SetDrag(float linear, float angular) {
  s_->drag = std::max(0.0f, linear);
  s_->angularDrag = std::max(0.0f, angular);
}
float Body::sleepThreshold() const { return s_->sleepThreshold; }
void Body::SetSleepThreshold(float metresPerSecond) {
  // Negative input becomes 0, which means the body never sleeps.
  s_->sleepThreshold = std::max(0.0f, metresPerSecond);
  ApplySleep(*s_);
}
float Body::restDrag() const { return s_->restDrag; }
float Body::restSpeed() const { return s_->restSpeed; }
void Body::SetRestDrag(float drag, float belowSpeed) {
  s_->restDrag = std::max(0.0f, drag);
  s_->restSpeed = std::max(0.0f, belowSpeed);
}
// Bullet marks static bodies ISLAND_SLEEPING when they join the world, so they are ruled out
// first.
bool Body::sleeping() const { return !s_->isStatic && s_->rb->getActivationState() == ISLAND_SLEEPING; }
void Body::WakeUp() { Wake(*s_); }

void Body::AddForce(const Vector3& f, ForceMode mode) {
  BodyState& b = *s_;
  if (b.isStatic || b.kinematic) return;
  Wake(b);
  const btVector3 v = ToBt(f);
  // Modes that ignore mass are scaled by it to share the same sums: at mass 2, an Acceleration of
  // 3 adds a force of 6, and a VelocityChange of 3 adds an impulse of 6.
  switch (mode) {
    case ForceMode::Force: b.force += v; break;
    case ForceMode::Acceleration: b.force += v * b.mass; break;
    case ForceMode::Impulse: b.impulse += v; break;
    case ForceMode::VelocityChange: b.impulse += v * b.mass; break;
  }
}

void Body::AddForceAtPosition(const Vector3& f, const Vector3& p, ForceMode mode) {
  BodyState& b = *s_;
  if (b.isStatic || b.kinematic) return;
  // Handles the linear part and the wake; the rest of this method adds just the turning part.
  AddForce(f, mode);
  const btVector3 arm = ToBt(p) - b.rb->getCenterOfMassPosition();
  // Torque about the centre of mass: an arm of (1,0,0) and a force of (0,10,0) give (0,0,10). A
  // force along the arm gives none.
  const btVector3 t = arm.cross(ToBt(f));
  switch (mode) {
    case ForceMode::Force: b.torque += t; break;
    case ForceMode::Acceleration: b.torque += t * b.mass; break;
    case ForceMode::Impulse: b.angularImpulse += t; break;
    case ForceMode::VelocityChange: b.angularImpulse += t * b.mass; break;
  }
}

void Body::AddTorque(const Vector3& t, ForceMode mode) {
  BodyState& b = *s_;
  if (b.isStatic || b.kinematic) return;
  Wake(b);
  const btVector3 v = ToBt(t);
  // World-space inertia, R * diag(I) * R^T. localInertia is per unit of mass, hence the
  // multiplication; scaled() applies the diagonal to the columns of R.
  const btMatrix3x3 inertia = b.rb->getWorldTransform().getBasis().scaled(b.localInertia * b.mass) *
                              b.rb->getWorldTransform().getBasis().transpose();
  switch (mode) {
    case ForceMode::Force: b.torque += v; break;
    case ForceMode::Acceleration: b.torque += inertia * v; break;
    case ForceMode::Impulse: b.angularImpulse += v; break;
    // Already a change of angular velocity, so it has its own sum and skips the inertia.
    case ForceMode::VelocityChange: b.angularVelocityChange += v; break;
  }
}

Vector3 Body::worldCenterOfMass() const { return FromBt(s_->rb->getCenterOfMassPosition()); }

void Body::SetShapes(std::vector<ShapeDesc> shapes) {
  BodyState& b = *s_;
  // Read before BuildShapes, since the object pose depends on the principal frame that the new
  // shapes replace.
  const btTransform object = b.objectTransform();
  const bool was = b.inWorld;
  WorldState& w = b.world->state();
  // The body leaves the world before its shape changes, so Bullet keeps no contacts or broadphase
  // data from the old one.
  w.removeBodyFromWorld(b);
  b.shapeDescs = std::move(shapes);
  BuildShapes(b);
  b.rb->setCollisionShape(b.rootShape);
  // If the principal offset goes from (0,0,0) to (0,1,0) on an unrotated body at (5,0,0), the
  // centre of mass moves to (5,1,0) while position() stays (5,0,0).
  const btTransform t = object * b.principal;
  b.rb->setCenterOfMassTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  ApplyMass(b);
  ApplyContinuous(b);
  // A body that was out of the world stays out and takes its new shapes along when it is enabled.
  if (was) w.addBodyToWorld(b);
  Wake(b);
  w.ignoresDirty = true;
}
const std::vector<ShapeDesc>& Body::shapes() const { return s_->shapeDescs; }

bool Body::enabled() const { return s_->enabled; }
void Body::SetEnabled(bool on) {
  BodyState& b = *s_;
  if (b.enabled == on) return;
  b.enabled = on;
  WorldState& w = b.world->state();
  if (!on) {
    // Joints go before the body they refer to; enabling runs the other way, with the body back in
    // the world before its joints.
    for (JointState* j : b.joints) w.removeJointFromWorld(*j);
    w.removeBodyFromWorld(b);
  } else {
    w.addBodyToWorld(b);
    Wake(b);
    for (JointState* j : b.joints) w.addJointToWorld(*j);
  }
}

}  // namespace physics

}  // namespace rb
