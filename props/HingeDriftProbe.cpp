/*
 * Stores each linked hinge's pivot as an offset from both bodies, then rebuilds the two world
 * points from the current poses and reports the largest distance.
 */
#include "props/HingeDriftProbe.h"

#include <algorithm>

void HingeDriftProbe::Capture(const std::vector<GameObject*>& planks) {
  entries_.clear();
  for (GameObject* p : planks)
    for (HingeJoint* h : p->GetComponents<HingeJoint>()) {
      Rigidbody* other = ConnectedBody(*h);
      // A hinge without a connected body has no second point to compare.
      if (!other) continue;
      Transform& t = p->transform();
      Transform& c = other->transform();
      // The scale is folded in here, so Measure needs only position and rotation: 0.5 at scale 0.8
      // is kept as 0.4.
      const Vector3 anchor = h->anchor * t.lossyScale();
      const Vector3 world = t.position() + t.rotation() * anchor;
      entries_.push_back({&t, anchor, &c, Inverse(c.rotation()) * (world - c.position())});
    }
}

float HingeDriftProbe::Measure() const {
  // With nothing captured the result is 0.
  float worst = 0.0f;
  for (const Entry& e : entries_) {
    const Transform* body = e.body;
    const Transform* connected = e.connected;
    if (!body || !connected) continue;  // a plank destroyed since: no hinge to measure
    const Vector3 a = body->position() + body->rotation() * e.anchor;
    const Vector3 b = connected->position() + connected->rotation() * e.connectedAnchor;
    worst = std::max(worst, Distance(a, b));
  }
  return worst;
}
