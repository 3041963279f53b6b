// Collision shapes and mass properties of a body, built from its shape descriptions.
#include <algorithm>
#include <cmath>

#include "engine/physics/internal/PhysicsInternal.h"

namespace rb {

namespace physics {

namespace {

// BuildShapes uses the result only as a relative weight when it shares out mass among several
// shapes. A plane weighs nothing.
btScalar Volume(const ShapeDesc& d) {
  switch (d.type) {
    case ShapeType::Box: return 8 * std::fabs(d.halfExtents.x * d.halfExtents.y * d.halfExtents.z);
    case ShapeType::Sphere: return btScalar(4.0 / 3.0) * SIMD_PI * d.radius * d.radius * d.radius;
    case ShapeType::Capsule: {
      // The height includes both caps: height 2 and radius 0.5 leave a cylinder of 1. A height
      // below the diameter leaves 0, which gives a plain sphere.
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
    // Neutral value: ApplyContinuous starts its minimum at 1, so a plane never makes a body count
    // as thinner.
    case ShapeType::Plane: return 1;
  }
  return 1;
}

// Sizes are raised to at least 1e-4 so that no shape is degenerate. Only a plane has its position
// and rotation built in; for the others the caller must apply them.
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
      // Bullet wants the distance between the cap centres, not the total height.
      const btScalar cyl = std::max(btScalar(0), btScalar(d.height) - 2 * r);
      if (d.direction == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
      if (d.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
      return std::make_unique<btCapsuleShape>(r, cyl);
    }
    case ShapeType::Plane: {
      btVector3 n = ToBt(d.rotation * d.normal);
      if (n.length2() < btScalar(1e-12)) n = btVector3(0, 1, 0);
      n.normalize();
      // Moving the plane adds the part of the position along its normal: offset 1 at position (0,
      // 2, 0) with normal up gives 3. BuildShapes must therefore not place a plane a second time.
      return std::make_unique<btStaticPlaneShape>(n, d.planeOffset + n.dot(ToBt(d.position)));
    }
  }
  return nullptr;
}

// The capsule that holds a box: its segment runs along the longest side, its
// radius reaches the far edges.
BodyState::Bound BoxBound(const btVector3& centre, const btVector3& half) {
  // Half sizes (0.3, 0.4, 1) give a segment from z = -1 to z = 1 around the centre and a radius of
  // 0.5, the root of 0.09 + 0.16.
  BodyState::Bound b;
  const int k = half.maxAxis();
  const int i = (k + 1) % 3, j = (k + 2) % 3;
  btVector3 along(0, 0, 0);
  along[k] = half[k];
  b.p0 = centre - along;
  b.p1 = centre + along;
  b.radius = btSqrt(half[i] * half[i] + half[j] * half[j]);
  b.valid = true;
  return b;
}

// The capsule that holds a shape, in the shape's own frame.
BodyState::Bound BoundOf(const btCollisionShape& shape) {
  BodyState::Bound b;
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      b.radius = static_cast<const btSphereShape&>(shape).getRadius();
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      // The X and Z capsules derive from btCapsuleShape and report the same shape type; getUpAxis
      // tells them apart.
      const auto& c = static_cast<const btCapsuleShape&>(shape);
      b.p1[c.getUpAxis()] = c.getHalfHeight();
      b.p0 = -b.p1;
      b.radius = c.getRadius();
      break;
    }
    case BOX_SHAPE_PROXYTYPE:
      return BoxBound(btVector3(0, 0, 0), static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
    case COMPOUND_SHAPE_PROXYTYPE: {
      // The box around all children (a hand on a forearm, a bat's parts).
      const auto& compound = static_cast<const btCompoundShape&>(shape);
      // One plane among the children makes the compound unbounded, so it gets no bound at all.
      for (int i = 0; i < compound.getNumChildShapes(); ++i)
        if (compound.getChildShape(i)->getShapeType() == STATIC_PLANE_PROXYTYPE) return b;
      btVector3 lo, hi;
      compound.getAabb(btTransform::getIdentity(), lo, hi);
      return BoxBound((lo + hi) * btScalar(0.5), (hi - lo) * btScalar(0.5));
    }
    default: return b;  // planes, empty shapes: no bound
  }
  b.valid = true;
  return b;
}

}  // namespace

// Needs the localInertia that BuildShapes computed and an existing rigid body. SetGravity also
// runs it on each body, because gravity is held per body here.
void ApplyMass(BodyState& b) {
  btRigidBody& rb = *b.rb;
  if (b.isStatic || b.kinematic) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    // Bullet's setMassProps marks a body of mass 0 as static, so the flags are read after it and
    // cleared; a kinematic body would otherwise carry both flags.
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    flags |= b.isStatic ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    if (b.kinematic) {
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
    }
  } else {
    // Bullet takes mass 0 as immovable, so a dynamic body without a positive mass gets a tiny one
    // instead.
    const btScalar m = b.mass > 0 ? b.mass : btScalar(1e-6);
    // localInertia is for a mass of 1: a sphere of radius 0.5 has 0.1, and at mass 10 it gets 1.
    rb.setMassProps(m, b.localInertia * m);
    rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
  }
  rb.updateInertiaTensor();
  // Comes after setMassProps because Bullet turns the acceleration into a force with the current
  // mass. Bodies opt out of the world's own gravity in CreateBody, so this is what makes them
  // fall.
  rb.setGravity(b.useGravity && !b.isStatic && !b.kinematic ? b.world->state().gravity : btVector3(0, 0, 0));
}

void ApplyContinuous(BodyState& b) {
  const bool on = b.detection != CollisionDetectionMode::Discrete && !b.isStatic;
  btScalar thick = 1;
  // The thinnest shape decides for the whole body. With a box of half size 0.05 and a sphere of
  // radius 0.5, sweeping starts at 0.05 of motion per substep, with a swept sphere of 0.04.
  for (const ShapeDesc& d : b.shapeDescs) thick = std::min(thick, Thickness(d));
  // Bullet reads a threshold of 0 as no sweeping.
  b.rb->setCcdMotionThreshold(on ? thick : 0);
  b.rb->setCcdSweptSphereRadius(on ? thick * btScalar(0.8) : 0);
}

void ApplySleep(BodyState& b) {
  if (b.isStatic) return;
  btRigidBody& rb = *b.rb;
  // A threshold of 0 means never sleep, and a kinematic body stays awake whatever its threshold.
  if (b.sleepThreshold <= 0 || b.kinematic) {
    if (rb.getActivationState() != DISABLE_DEACTIVATION) rb.forceActivationState(DISABLE_DEACTIVATION);
    rb.setDeactivationTime(0);
    return;
  }
  // The angular threshold is the turn rate at which a point kSleepRadius from the centre moves at
  // the linear threshold.
  rb.setSleepingThresholds(b.sleepThreshold, b.sleepThreshold / Body::kSleepRadius);
  if (rb.getActivationState() == DISABLE_DEACTIVATION) {
    // Bullet's plain setActivationState refuses to leave DISABLE_DEACTIVATION, so the change must
    // be forced. Bodies in other states keep theirs, so a sleeping one is not woken.
    rb.forceActivationState(ACTIVE_TAG);
    rb.setDeactivationTime(0);
  }
}

void Wake(BodyState& b) {
  // activate() leaves a body that never sleeps as it is.
  if (!b.isStatic) b.rb->activate(true);
}

// Builds the collision shape and the centre-of-mass frame from the descriptions.
void BuildShapes(BodyState& b) {
  ++b.shapeVersion;
  // This frees the shape that rootShape points to. A rigid body that still uses it must be given
  // the new root before the next step.
  b.ownedShapes.clear();
  b.shapes.clear();
  b.allTriggers = !b.shapeDescs.empty();
  for (const ShapeDesc& d : b.shapeDescs) {
    // Kept in the order of shapeDescs, as are the compound's children: liftOutOfStill looks up a
    // child's trigger flag by its index.
    b.shapes.push_back({d.key, d.trigger, d.material.value_or(kDefaultMaterial)});
    b.allTriggers = b.allTriggers && d.trigger;
  }
  b.principal.setIdentity();
  b.bound = BodyState::Bound();
  // Stays in place for a body without shapes, a lone plane and a static compound, none of which
  // compute an inertia below.
  b.localInertia = btVector3(btScalar(0.1), btScalar(0.1), btScalar(0.1));
  const size_t n = b.shapeDescs.size();
  if (n == 0) {
    // An empty shape keeps rootShape non-null for the rigid body and for the contact threshold at
    // the end.
    b.ownedShapes.push_back(std::make_unique<btEmptyShape>());
    b.rootShape = b.ownedShapes.back().get();
  } else if (n == 1) {
    const ShapeDesc& d = b.shapeDescs[0];
    b.ownedShapes.push_back(MakeShape(d));
    b.rootShape = b.ownedShapes.back().get();
    if (d.type != ShapeType::Plane) {
      // The centre-of-mass frame is the shape's frame, so is the bound's.
      b.principal = ToBtTransform(d.position, d.rotation);
      b.rootShape->calculateLocalInertia(1, b.localInertia);
      b.bound = BoundOf(*b.rootShape);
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
      // The shares add up to 1, so the inertia comes out per unit mass: volumes 3 and 1 give 0.75
      // and 0.25. If no shape has volume, each gets an equal share.
      masses.push_back(totalVolume > 0 ? Volume(d) / totalVolume : btScalar(1) / n);
    }
    // The probe holds the children in the object frame, only to find the centre of mass and
    // principal axes. The final compound then places them relative to that frame, because Bullet
    // puts a body's centre of mass at its shape's origin. Equal spheres at x = 0 and x = 2 put the
    // centre at x = 1, one unit from each.
    auto probe = std::make_unique<btCompoundShape>(false, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) probe->addChildShape(local[i], children[i]);
    // A static body needs no inertia; its principal frame stays the identity and its children stay
    // in the object frame.
    if (!b.isStatic) probe->calculatePrincipalAxisTransform(masses.data(), b.principal, b.localInertia);
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(n));
    const btTransform inv = b.principal.inverse();
    for (size_t i = 0; i < n; ++i) compound->addChildShape(inv * local[i], children[i]);
    b.rootShape = compound.get();
    b.bound = BoundOf(*compound);  // in the centre-of-mass frame, as the children are
    b.ownedShapes.push_back(std::move(compound));
  }
  // Bullet takes a zero inertia component as no rotation about that axis, so each is kept above
  // zero.
  for (int i = 0; i < 3; ++i) b.localInertia[i] = btMax(b.localInertia[i], btScalar(1e-6));
  b.principalInv = b.principal.inverse();
  b.contactThreshold = b.rootShape->getContactBreakingThreshold(gContactBreakingThreshold);
}

}  // namespace physics

}  // namespace rb
