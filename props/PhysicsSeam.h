/*
 * Thin inline wrappers over Rigidbody and HingeJoint members, with no checks or state of their
 * own.
 */
#pragma once
// The few rigid-body and joint operations the props use, in one place.
#include "engine/physics/PhysicsComponents.h"
#include "engine/Prelude.h"

inline bool IsKinematic(const Rigidbody& rb) { return rb.isKinematic; }
inline void SetKinematic(Rigidbody& rb, bool on) { rb.isKinematic = on; }
inline void SetUseGravity(Rigidbody& rb, bool on) { rb.useGravity = on; }
inline int GetConstraints(const Rigidbody& rb) { return rb.constraints; }
inline void SetConstraints(Rigidbody& rb, int flags) { rb.constraints = flags; }
// An impulse changes the velocity at once; a plain force acts over one physics step and must be
// applied again every step to last.
inline void AddForce(Rigidbody& rb, const Vector3& f, bool impulse) {
  rb.AddForce(f, impulse ? ForceMode::Impulse : ForceMode::Force);
}
inline Rigidbody* ConnectedBody(const HingeJoint& h) { return h.connectedBody; }
inline void SetConnectedBody(HingeJoint& h, Rigidbody* rb) { h.connectedBody = rb; }
