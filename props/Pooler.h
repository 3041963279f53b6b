#pragma once
// Named object pools for the scenes' state machines: fill a pool with inactive
// copies of a template, hand out free copies (placed and activated), take them
// back by deactivating them, and destroy a whole pool.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/StateMachine.h"
#include "engine/Prelude.h"

// One pool. An object is free while it is inactive in the hierarchy.
struct Pooler {
  Handle<GameObject> theinstance;           // the template copied for this pool
  std::vector<Handle<GameObject>> thePool;  // creation order; destroyed members read as none
  bool Growth = false;                      // may create more when all are in use
  int MaxGroth = 0;                         // growth limit; 0: none
};

class PoolerPool : public StateMachineAction {
  RB_ACTION(PoolerPool, "PoolerPool")

 public:
  // The most objects one pool is filled with at start. Far above what a level
  // pools (a few dozen effects); a larger number is a typing error that would
  // otherwise build objects until memory runs out.
  static constexpr int kMaxInitialObjects = 10000;

  PoolerPool() = default;
  ~PoolerPool() override;

  ActionParam<GameObject*> TemplateToPool;
  ActionParam<std::string> NameOfThePool;
  ActionParam<int> InitiallyPooledObjects;
  ActionParam<bool> CanGrow;
  ActionParam<int> MaxPooledObjects;

  Handle<GameObject> pooledObject;
  std::string poolername;
  int pooledAmount = 0;
  int MaxNoOfPooledObjects = 0;
  bool allowGrow = false;
  bool samepoolexists = false;
  std::vector<Handle<GameObject>> PoolList;

  // The registry of the whole program (none until the first pool action starts)
  // and the pool action entered last.
  // The pools by name and the pooling action spawns ask, per engine: a new engine
  // starts with none.
  static std::unique_ptr<std::map<std::string, Pooler>>& ObjectPool();
  static PoolerPool*& current();

  void Reset() override;
  void OnInit() override;
  void OnEnter() override;

  // A free object of the named pool, or none (the pool may grow to make one).
  GameObject* GetPooledObject(const std::string& PoolName);
  // Destroys the named pool and its objects.
  static void DestroyPool(const std::string& PoolName);

  static void Describe(ActionBuilder<PoolerPool>& b);

 private:
  void PoolObjects();
  static void DestroyThePool(const std::string& PoolName);
};

class PoolerSpawn : public StateMachineAction {
  RB_ACTION(PoolerSpawn, "PoolerSpawn")

 public:
  ActionParam<std::string> NameOfThePool;
  ActionParam<GameObject*> spawnPoint;
  ActionParam<Vector3> position;
  ActionParam<Vector3> rotation;  // Euler degrees
  ActionParam<GameObject*> storeObject;

  std::string CurrentPool;

  void Reset() override;
  void OnEnter() override;
  static void Describe(ActionBuilder<PoolerSpawn>& b);
};

class PoolerDestroySelf : public StateMachineAction {
  RB_ACTION(PoolerDestroySelf, "PoolerDestroySelf")

 public:
  void OnEnter() override;
  static void Describe(ActionBuilder<PoolerDestroySelf>& b);
};

class PoolerDestroyStored : public StateMachineAction {
  RB_ACTION(PoolerDestroyStored, "PoolerDestroyStored")

 public:
  ActionParam<GameObject*> targetObject;

  void Reset() override;
  void OnEnter() override;
  static void Describe(ActionBuilder<PoolerDestroyStored>& b);
};

class PoolerDestroyPool : public StateMachineAction {
  RB_ACTION(PoolerDestroyPool, "PoolerDestroyPool")

 public:
  ActionParam<std::string> NameOfThePool;

  void Reset() override;
  void OnEnter() override;
  static void Describe(ActionBuilder<PoolerDestroyPool>& b);
};
