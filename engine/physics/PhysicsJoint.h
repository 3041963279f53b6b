#pragma once
// A joint between a body and a connected body (or the world).
//
// Frames. `axis` and `secondaryAxis` are given in the jointed body's object frame
// (in world axes when configuredInWorldSpace). They span the joint frame
// J = (right = axis, up, forward) with forward = normalise(axis x secondaryAxis),
// up = normalise(forward x right). Linear motions act along J's axes at `anchor`
// (object frame of the jointed body); angular X is the twist about right, Y and
// Z the swings about up and forward, all measured from the pose at creation.
//
// Target. With T = normalise(targetRotation), the drives pull the jointed body
// to the rotation, relative to the connected body (or the world),
//     goal = start * J * conj(T) * J^-1
// where start is that relative rotation when the joint was created (for a joint
// configured in world space: goal = J * conj(T) * J^-1 * start, world frames).
// So T = identity holds the creation pose.
//
// Drives are implicit soft constraints: a constant torque t deflects a drive of
// spring k by t / k; any spring is stable; spring 0 and damper 0 exert nothing.
#include <memory>

#include "engine/physics/PhysicsTypes.h"

namespace rb {

namespace physics {

class Body;
struct JointState;

struct JointFrameDesc {
  Body* connectedBody = nullptr;  // null: the world
  Vector3 anchor{0, 0, 0};
  Vector3 axis{1, 0, 0};
  Vector3 secondaryAxis{0, 1, 0};
  bool configuredInWorldSpace = false;
  bool enableCollision = false;  // whether the two bodies still collide
};

class Joint {
 public:
  ~Joint();
  Joint(const Joint&) = delete;
  Joint& operator=(const Joint&) = delete;

  Body* body() const;
  const JointFrameDesc& frame() const;
  // New frames are captured from the bodies' poses at the next step.
  void SetFrame(const JointFrameDesc& frame);

  // Read at every solver step: change freely.
  JointSettings& settings();
  const JointSettings& settings() const;

  // A joint whose break force was exceeded no longer acts; it stays broken.
  bool broken() const;
  void* user() const;

  JointState& state() const { return *s_; }

 private:
  friend class World;
  explicit Joint(std::unique_ptr<JointState> s);
  std::unique_ptr<JointState> s_;
};

}  // namespace physics

namespace physics {

// Settings of the two simpler joint kinds, expressed as a configurable joint.
// A fixed joint locks all six degrees of freedom.
JointSettings FixedJointSettings(float breakForce = std::numeric_limits<float>::infinity());
// A hinge turns only about its axis, optionally within [minDegrees, maxDegrees].
JointSettings HingeJointSettings(bool useLimits = false, float minDegrees = 0, float maxDegrees = 0,
                                 float breakForce = std::numeric_limits<float>::infinity());

}  // namespace physics

}  // namespace rb
