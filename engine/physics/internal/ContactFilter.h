#pragma once
// Collision dispatcher that applies the world's contact rules. Included only by engine/physics/*.
#include <btBulletDynamicsCommon.h>

namespace rb {

namespace physics {

struct WorldState;
struct BodyState;

// Broadphase pairs that must never meet (ignored shape pairs covering every shape
// of both bodies, or two bodies that nothing moves), and the per-point rules:
// trigger shapes and ignored shape pairs inside compounds, material averaging.
// A point of a moving shape that can touch first: a box corner, a sphere's or a
// capsule end's centre, with the radius of its rounding; `child` is its shape's
// index in a compound.
struct SpeculativeFeature {
  btVector3 at;
  btScalar radius;
  int child;
};

class FilteringDispatcher : public btCollisionDispatcher {
 public:
  FilteringDispatcher(btCollisionConfiguration* config, WorldState* world)
      : btCollisionDispatcher(config), world_(world) {
    setNearCallback(&FilteringDispatcher::NearCallback);
  }
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;
  btPersistentManifold* getNewManifold(const btCollisionObject* a, const btCollisionObject* b) override;

  // Contact points are made this far apart (speculative points: the solver lets
  // the gap close within the step, no farther), so a fast body meets the floor
  // at the surface instead of deep inside it. Grows with what the two bodies can
  // travel in a solver step.
  // Negative between two moving bodies: Bullet's own distance holds there.
  static btScalar ContactReach(const BodyState* a, const BodyState* b);
  // How far ahead of a touch the speculative points below are made: at least
  // kMinSpeculativeReach, because the solver step can spin a light limb up from
  // rest (a foot turned by 40 rad/s puts its toe 2-4 cm lower within the step).
  static btScalar SpeculativeReach(btScalar reach);
  static constexpr btScalar kMinSpeculativeReach = 0.04f;
  static constexpr btScalar kReachFactor = 1.5f;
  static constexpr btScalar kMaxReach = 0.3f;

  // Speculative points of a fast moving body's corners and ends against a still
  // box or plane, in manifolds of their own that live for one solver step.
  void addSpeculativePoints(const btCollisionObject* a, const btCollisionObject* b, btScalar reach);
  void releaseSpeculativePoints();
  static constexpr btScalar kSpeculativeFrom = 0.01f;  // reach below which the narrowphase is enough
  static constexpr int kPoints = 4;                     // a manifold's capacity
  static constexpr int kMaxSpeculativePoints = 8;       // per body and still body: a box's corners

 private:
  // Skips the narrowphase of a pair whose bounds are too far apart to make a
  // contact point (and drops the points it had), else runs it.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

  WorldState* world_;
  btManifoldArray manifolds_;  // scratch of NearCallback, kept to reuse its storage
  btManifoldArray speculative_;
  btAlignedObjectArray<SpeculativeFeature> features_;
};

}  // namespace physics

}  // namespace rb
