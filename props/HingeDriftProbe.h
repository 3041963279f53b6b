#pragma once
// Watches how far the hinges of a built bridge pull apart while it simulates.
// A hinge's two anchor points coincide when its joint is created; the probe
// remembers where that point sits on the connected body and later measures the
// gap between the point on each body.
#include <vector>

#include "props/PhysicsSeam.h"

class HingeDriftProbe {
 public:
  // Call before the first physics step after the hinges were linked.
  void Capture(const std::vector<GameObject*>& planks);
  // Largest anchor separation of any captured hinge right now (hinges of destroyed
  // planks are left out).
  float Measure() const;

 private:
  struct Entry {
    Handle<Transform> body;
    Vector3 anchor;  // on the jointed body (object frame, scale applied)
    Handle<Transform> connected;
    Vector3 connectedAnchor;  // on the connected body (object frame)
  };
  std::vector<Entry> entries_;
};
