#pragma once
// Collision dispatcher that applies the world's contact rules. Included only by engine/physics/*.
#include <btBulletDynamicsCommon.h>

namespace rb {

namespace physics {

struct WorldState;

// Broadphase pairs that must never meet (ignored shape pairs covering every shape
// of both bodies, or two bodies that nothing moves), and the per-point rules:
// trigger shapes and ignored shape pairs inside compounds, material averaging.
class FilteringDispatcher : public btCollisionDispatcher {
 public:
  FilteringDispatcher(btCollisionConfiguration* config, WorldState* world)
      : btCollisionDispatcher(config), world_(world) {
    setNearCallback(&FilteringDispatcher::NearCallback);
  }
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

 private:
  // Skips the narrowphase of a pair whose bounds are too far apart to make a
  // contact point (and drops the points it had), else runs it.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

  WorldState* world_;
  btManifoldArray manifolds_;  // scratch of NearCallback, kept to reuse its storage
};

}  // namespace physics

}  // namespace rb
