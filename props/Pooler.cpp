/*
 * Keeps named lists of reusable objects, with an object's inactive state as the only mark that it
 * is free. Entering PoolerPool fills a pool and makes that action the current one; PoolerSpawn
 * asks the current action for a free object, places it, activates it and stores it. The two
 * give-back actions merely deactivate, which makes the object available to the next spawn. A
 * PoolerPool must therefore have been entered, and still exist, before a spawn can succeed.
 */
#include "props/Pooler.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace {
struct PoolRegistry {
  std::unique_ptr<std::map<std::string, Pooler>> pools;
  PoolerPool* current = nullptr;  // an action of a machine; it clears itself when it goes
};
PoolRegistry& Registry() { return EngineContext::Current().Get<PoolRegistry>(); }
}  // namespace

// Both accessors return references, so callers can replace the map or the current action through
// them.
std::unique_ptr<std::map<std::string, Pooler>>& PoolerPool::ObjectPool() { return Registry().pools; }
PoolerPool*& PoolerPool::current() { return Registry().current; }

namespace {

constexpr const char* kMaxReached = "Pooler: Can't Spawn, max. instances reached?";
constexpr const char* kNoSuchPool = "Pooler: No Such Pool, try using variables for pools names to avoid mistyping.";

// Pools outlive the objects they list when a scene goes away (their handles
// then read as none); one being destroyed this frame does not count either.
bool Alive(const GameObject* o) { return o && !o->pendingDestroy(); }

// A new copy of the template at the scene root.
GameObject* CopyTemplate(GameObject* original) { return Instantiate(original); }

}  // namespace

// Only the action that is still current clears the pointer; one entered later keeps its place.
// Without this a spawn would call a destroyed action.
PoolerPool::~PoolerPool() {
  if (current() == this) current() = nullptr;
}

void PoolerPool::Reset() {
  StateMachineAction::Reset();
  TemplateToPool.SetNone();
}

// Installs an empty map in place of the present one, so it has to run before pools are filled. The
// objects of a replaced map are forgotten, not destroyed.
void PoolerPool::OnInit() { ObjectPool() = std::make_unique<std::map<std::string, Pooler>>(); }

void PoolerPool::OnEnter() {
  // Set before filling and kept even if filling is refused, so spawns can still reach pools made
  // earlier.
  current() = this;
  PoolObjects();
  Finish();
}

// Reads the parameters, refuses a missing template, an empty name, too large a count or a name in
// use, and registers the pool only after its copies are made.
void PoolerPool::PoolObjects() {
  pooledObject = TemplateToPool.Get();
  poolername = NameOfThePool.Get();
  if (!pooledObject || poolername.empty()) {
    Log::Info("Pooler: Prefab to Pool or Name of the Pool is empty.");
    return;
  }
  pooledAmount = InitiallyPooledObjects.Get();
  if (pooledAmount > kMaxInitialObjects) {
    // Only a count bound to a variable gets here; a constant one is refused at load.
    Log::Error("Pooler: InitiallyPooledObjects " + std::to_string(pooledAmount) + " is above the limit of " +
               std::to_string(kMaxInitialObjects) + "; the pool \"" + poolername + "\" is not made");
    return;
  }
  samepoolexists = false;

  if (!ObjectPool()) {
    ObjectPool() = std::make_unique<std::map<std::string, Pooler>>();
  } else if (ObjectPool()->count(poolername)) {
    // The existing pool is left as it is, so entering the same state again does not fill it twice.
    samepoolexists = true;
    Log::Info("Pooler: Same pool exists, choose unique names for pools");
    return;
  }

  PoolList.clear();
  Pooler pool;
  // A zero or negative count makes no copies, but the empty pool is still registered and can grow
  // on demand if CanGrow is set.
  for (int i = 0; i < pooledAmount; ++i) {
    GameObject* obj = CopyTemplate(pooledObject);
    if (!obj) break;
    // A copy left active would count as in use and not be handed out.
    obj->SetActive(false);
    PoolList.push_back(obj);
  }
  pool.theinstance = pooledObject;
  // The pool gets its own copy of the list; objects added by later growth do not appear in
  // PoolList.
  pool.thePool = PoolList;
  pool.Growth = CanGrow.Get();
  pool.MaxGroth = MaxPooledObjects.Get();
  (*ObjectPool())[poolername] = std::move(pool);
}

// Looks for a free object first and makes a new one only when there is none. The result is not
// reserved: until the caller activates an inactive object, another call returns the same one.
GameObject* PoolerPool::GetPooledObject(const std::string& PoolName) {
  if (!ObjectPool()) {
    Log::Info("Pooler: Pool is empty");
    Log::Info(kMaxReached);
    return nullptr;
  }
  auto it = ObjectPool()->find(PoolName);
  if (it == ObjectPool()->end()) {
    Log::Info(kNoSuchPool);
    Log::Info(kMaxReached);
    return nullptr;
  }
  Pooler& pool = it->second;
  for (size_t i = 0; i < pool.thePool.size(); ++i) {
    GameObject* o = pool.thePool[i];
    // Testing the hierarchy means an object under an inactive parent also counts as free.
    if (Alive(o) && !o->activeInHierarchy()) return o;
  }

  allowGrow = pool.Growth;
  MaxNoOfPooledObjects = pool.MaxGroth;
  const bool underLimit = MaxNoOfPooledObjects == 0 || static_cast<int>(pool.thePool.size()) <= MaxNoOfPooledObjects;
  // A template is a resource (lives as long as the engine) or a scene object that may be gone.
  const bool templateUsable = Alive(pool.theinstance);
  if (allowGrow && underLimit && templateUsable) {
    GameObject* obj = CopyTemplate(pool.theinstance);
    if (obj) {
      // The new copy joins the list so that it can be reused once it is deactivated. It is
      // returned as instantiated, without being deactivated first.
      pool.thePool.push_back(obj);
      return obj;
    }
  }
  Log::Info(kMaxReached);
  return nullptr;
}

void PoolerPool::DestroyPool(const std::string& PoolName) { DestroyThePool(PoolName); }

// Needs no current action, only the map. Objects in use are destroyed along with the free ones,
// the template is kept, and the name becomes available for a new pool.
void PoolerPool::DestroyThePool(const std::string& PoolName) {
  if (!ObjectPool()) return;
  auto it = ObjectPool()->find(PoolName);
  if (it == ObjectPool()->end()) {
    Log::Info(kNoSuchPool);
    return;
  }
  const Pooler& pool = it->second;
  // Members already gone or queued for destruction are passed over, so none is destroyed twice.
  for (GameObject* o : pool.thePool)
    if (Alive(o)) Destroy(o);
  ObjectPool()->erase(it);
}

void PoolerPool::Describe(ActionBuilder<PoolerPool>& b) {
  b.Category("Pooler")
      .Help("Use this action at Start state to create objects when game loads to save cpu time by loading objects "
            "into memory when the game starts. Use in conjunction with Pooler Spawn, and Pooler Destroy.")
      .Param("TemplateToPool", &PoolerPool::TemplateToPool)
      .Param("NameOfThePool", &PoolerPool::NameOfThePool)
      .Param("InitiallyPooledObjects", &PoolerPool::InitiallyPooledObjects)
      .Limit(-2147483648.0, kMaxInitialObjects)
      .Param("CanGrow", &PoolerPool::CanGrow)
      .Param("MaxPooledObjects", &PoolerPool::MaxPooledObjects);
}

// --- PoolerSpawn.

void PoolerSpawn::Reset() {
  StateMachineAction::Reset();
  NameOfThePool.ResetToDefault();
  spawnPoint.SetNone();
  position.SetNone();
  rotation.SetNone();
}

// With a spawn point, position is an offset from it while rotation replaces its rotation: a point
// at (1,0,0) and position (0,2,0) give (1,2,0). Without one, both are used as given, and zero
// stands in for whatever is unset.
void PoolerSpawn::OnEnter() {
  CurrentPool = NameOfThePool.Get();
  GameObject* obj = PoolerPool::current() ? PoolerPool::current()->GetPooledObject(CurrentPool) : nullptr;
  if (obj) {
    Vector3 pos(0, 0, 0);
    Vector3 rot(0, 0, 0);
    GameObject* point = spawnPoint.Get();
    if (point) {
      pos = point->transform().position();
      if (!position.isNone()) pos += position.Get();
      rot = rotation.isNone() ? point->transform().eulerAngles() : rotation.Get();
    } else {
      if (!position.isNone()) pos = position.Get();
      if (!rotation.isNone()) rot = rotation.Get();
    }
    // Placed before activation, so the object is not active at the spot where it was last used.
    obj->transform().SetPositionAndRotation(pos, Euler(rot));
    obj->SetActive(true);
  }
  // Also done when nothing was free, so the variable does not keep the object of an earlier spawn.
  storeObject.Set(obj);
  Finish();
}

void PoolerSpawn::Describe(ActionBuilder<PoolerSpawn>& b) {
  b.Category("Pooler")
      .Help("Spawns pre-instanciated objects instead of instantiating them on the runtime for better cpu performance.")
      .Param("NameOfThePool", &PoolerSpawn::NameOfThePool)
      .Param("spawnPoint", &PoolerSpawn::spawnPoint)
      .Param("position", &PoolerSpawn::position)
      .Param("rotation", &PoolerSpawn::rotation)
      .Param("storeObject", &PoolerSpawn::storeObject);
}

// --- Giving objects back.

void PoolerDestroySelf::OnEnter() {
  if (GameObject* o = owner()) o->SetActive(false);
  Finish();
}

void PoolerDestroySelf::Describe(ActionBuilder<PoolerDestroySelf>& b) {
  b.Category("Pooler").Help("Disables the pooled object so that it can be spawned again when neccesary. ");
}

void PoolerDestroyStored::Reset() {
  StateMachineAction::Reset();
  targetObject.SetNone();
}

void PoolerDestroyStored::OnEnter() {
  // Pool membership is not checked; whatever object the parameter holds is switched off.
  if (GameObject* o = targetObject.Get()) o->SetActive(false);
  Finish();
}

void PoolerDestroyStored::Describe(ActionBuilder<PoolerDestroyStored>& b) {
  b.Category("Pooler")
      .Help("Disables the stored pooled object for later use.")
      .Param("targetObject", &PoolerDestroyStored::targetObject);
}

void PoolerDestroyPool::Reset() {
  StateMachineAction::Reset();
  NameOfThePool.ResetToDefault();
}

void PoolerDestroyPool::OnEnter() {
  PoolerPool::DestroyPool(NameOfThePool.Get());
  Finish();
}

void PoolerDestroyPool::Describe(ActionBuilder<PoolerDestroyPool>& b) {
  b.Category("Pooler").Help("Destroys current pool").Param("NameOfThePool", &PoolerDestroyPool::NameOfThePool);
}
