#pragma once
// Shapes of the physics tests and where they reach down to.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/Prelude.h"

namespace rb::physics {

// Lowest world height of one shape of a body.
inline float Lowest(const Body& b, const ShapeDesc& s) {
  const Quaternion q = b.rotation() * s.rotation;
  const Vector3 c = b.position() + b.rotation() * s.position;
  switch (s.type) {
    case ShapeType::Sphere: return c.y - s.radius;
    case ShapeType::Capsule: {
      Vector3 axis(0);
      axis[s.direction] = 1;
      // The height includes both caps, so the core reaches height / 2 - radius from the centre:
      // 0.42 by 0.07 gives 0.14, and a capsule lying flat counts only its radius.
      return c.y - std::fabs((q * axis).y) * std::max(0.0f, s.height / 2 - s.radius) - s.radius;
    }
    case ShapeType::Box: {
      float dy = 0;
      for (int i = 0; i < 3; ++i) {
        Vector3 axis(0);
        axis[i] = 1;
        // Each half extent adds its vertical share, which reaches the lowest corner at any tilt.
        dy += std::fabs((q * axis).y) * s.halfExtents[i];
      }
      return c.y - dy;
    }
    case ShapeType::Plane: break;
  }
  return c.y;
}

inline ShapeDesc Box(Vector3 half, Vector3 at = {0, 0, 0}) {
  ShapeDesc s;
  s.halfExtents = half;
  s.position = at;
  return s;
}
inline ShapeDesc Sphere(float r, Vector3 at = {0, 0, 0}) {
  ShapeDesc s;
  s.type = ShapeType::Sphere;
  s.radius = r;
  s.position = at;
  return s;
}
inline ShapeDesc Capsule(float r, float h, Vector3 at = {0, 0, 0}) {
  ShapeDesc s;
  s.type = ShapeType::Capsule;
  s.radius = r;
  s.height = h;
  s.position = at;
  return s;
}

// The floor of the physics tests: a still 40 x 40 m slab whose top is at y = 0.
inline Body* AddFloor(World& w, float friction = 0.6f) {
  BodyDesc g;
  g.isStatic = true;
  g.position = {0, -0.5f, 0};
  ShapeDesc s = Box({20, 0.5f, 20});
  s.material = Material{friction, 0};
  g.shapes.push_back(s);
  return w.CreateBody(g);
}

}  // namespace rb::physics
