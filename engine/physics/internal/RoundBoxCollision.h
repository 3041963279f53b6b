#pragma once
// Capsule and sphere against box: contact points computed directly. Included only by engine/physics/*.
#include <btBulletDynamicsCommon.h>

namespace rb {

namespace physics {

// Bullet meets a capsule and a box with its general convex test (GJK), whose
// precision goes with the size of the shapes: against a floor box hundreds of
// metres long it finds no point until the capsule has sunk several centimetres,
// so a limb lying on the floor sinks, is caught deep, is thrown out and sinks
// again (a knocked-out fighter's forearm jumping at 10 m/s). This test is exact
// at any size: the capsule's two end spheres and the point of its axis closest
// to the box, each against the box rounded by its margin. Spheres go the same
// way: with capsules alone taken here, the hand sphere beside a forearm's
// capsule in one body got points with normals into the floor.
class RoundBoxCollision : public btActivatingCollisionAlgorithm {
 public:
  RoundBoxCollision(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& ci,
                      const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b);
  ~RoundBoxCollision() override;

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* result) override;
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& out) override {
    if (manifold_ && ownManifold_) out.push_back(manifold_);
  }

  // For either order of the pair.
  struct CreateFunc : public btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
  };

 private:
  bool ownManifold_ = false;
  btPersistentManifold* manifold_ = nullptr;
};

}  // namespace physics

}  // namespace rb
