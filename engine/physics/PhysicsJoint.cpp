// Joint: frames captured at creation, settings changed at any time.
#include "engine/physics/PhysicsJoint.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/PhysicsInternal.h"

namespace rb {

namespace physics {

namespace {

// Unit joint basis: columns right = axis, up, forward = axis x secondary.
btMatrix3x3 JointBasis(const Vector3& axis, const Vector3& secondary) {
  btVector3 right = ToBt(axis);
  // The test is on squared length, so anything shorter than 1e-6 counts as no axis and becomes X;
  // normalising it would divide by about zero.
  if (right.length2() < btScalar(1e-12)) right = btVector3(1, 0, 0);
  right.normalize();
  btVector3 forward = right.cross(ToBt(secondary));
  if (forward.length2() < btScalar(1e-12)) {
    // Secondary axis missing or parallel: take any direction across the axis.
    forward = right.cross(std::fabs(right.y()) < btScalar(0.9) ? btVector3(0, 1, 0) : btVector3(0, 0, 1));
  }
  forward.normalize();
  btVector3 up = forward.cross(right).normalized();
  // The constructor takes its values row by row, so each vector is spread over three rows to end
  // up as a column.
  return btMatrix3x3(right.x(), up.x(), forward.x(), right.y(), up.y(), forward.y(), right.z(), up.z(), forward.z());
}

}  // namespace

// Fixes the joint's rest pose: frameA and frameB are chosen to coincide in the world right now.
// CreateJoint and StepOnce call it before addJointToWorld, which builds the constraint from this
// state.
void WorldState::captureJoint(JointState& j) {
  j.needsCapture = false;
  const btTransform tb = j.body->state().objectTransform();
  const btMatrix3x3 basis = JointBasis(j.frame.axis, j.frame.secondaryAxis);
  j.frameB.setOrigin(ToBt(j.frame.anchor));
  // The transpose of a rotation is its inverse, so this turns a world-space basis into the body's
  // frame. The anchor is read in the body's frame either way.
  j.frameB.setBasis(j.frame.configuredInWorldSpace ? tb.getBasis().transpose() * basis : basis);
  const btTransform w = tb * j.frameB;
  // For unrotated bodies at y = 2 (jointed, anchor y = 1) and y = 1 (connected), w lies at y = 3
  // and frameA at y = 2. Without a connected body frameA stays at world y = 3.
  j.frameA = j.frame.connectedBody ? j.frame.connectedBody->state().objectTransform().inverse() * w : w;
}

Joint::Joint(std::unique_ptr<JointState> s) : s_(std::move(s)) {}
Joint::~Joint() = default;

Body* Joint::body() const { return s_->body; }
const JointFrameDesc& Joint::frame() const { return s_->frame; }
void Joint::SetFrame(const JointFrameDesc& frame) {
  JointState& j = *s_;
  WorldState& w = j.world->state();
  if (frame.connectedBody != j.frame.connectedBody) {
    // The constraint refers to the old connected body's rigid body, so it has to go before the
    // link changes.
    w.removeJointFromWorld(j);
    if (j.frame.connectedBody) {
      auto& v = j.frame.connectedBody->state().joints;
      v.erase(std::remove(v.begin(), v.end(), &j), v.end());
    }
    // The jointed body already lists this joint from CreateJoint; a self-connection would list it
    // twice, and is turned into a world joint below.
    if (frame.connectedBody && frame.connectedBody != j.body) frame.connectedBody->state().joints.push_back(&j);
  }
  j.frame = frame;
  if (j.frame.connectedBody == j.body) j.frame.connectedBody = nullptr;
  // StepOnce does the capture and rebuilds the constraint, so poses set between this call and the
  // next step still count.
  j.needsCapture = true;
}
JointSettings& Joint::settings() { return s_->settings; }
const JointSettings& Joint::settings() const { return s_->settings; }
bool Joint::broken() const { return s_->broken; }
void* Joint::user() const { return s_->user; }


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
  // The limits are stored even when the twist is free, so switching angularXMotion to Limited
  // later brings them into force.
  s.lowAngularXLimit = minDegrees;
  s.highAngularXLimit = maxDegrees;
  return s;
}

}  // namespace physics

}  // namespace rb
