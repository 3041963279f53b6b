#pragma once
// One scene: its objects and components in creation order, the lifecycle
// callbacks, deferred destruction, look-ups, scene systems and the scene's
// random numbers and timed routines. The engine drives it frame by frame.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/SceneRandom.h"

namespace rb {

class Engine;

// A per-scene service stepped by the engine (physics, tweens, ...).
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void FixedStep(float /*dt*/) {}
  virtual void FrameUpdate() {}  // after timed routines, before LateUpdate
  virtual void OnObjectActiveChanged(GameObject& /*o*/, bool /*active*/) {}
  virtual void OnComponentDestroyed(Component& /*c*/) {}
};

class Scene {
 public:
  explicit Scene(Engine& engine);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return engine_; }

  // A new empty object, alive at once (components added later wake up as added).
  GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
  // Destruction takes effect at the end of the frame.
  void Destroy(GameObject* o);
  void Destroy(Component* c);
  // Immediately (engine and tests only; never from inside callbacks of that object).
  void DestroyImmediate(GameObject* o);

  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // "Name" (first object of that name) or "/A/B" (path from a top-level object).
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindById(int instanceId) const;
  const std::vector<GameObject*>& objects() const { return objects_; }
  std::vector<GameObject*> roots() const;
  template <class T> T* FindObjectOfType() const;
  template <class T> std::vector<T*> FindObjectsOfType() const;

  void DontDestroyOnLoad(GameObject* o);

  template <class S> S& System();
  template <class S> S* FindSystem() const;

  SceneRandom& random() { return random_; }
  RoutineScheduler& routines() { return routines_; }

  // Wakes a batch of objects built by SceneLoader::BuildLevel (Awake, OnEnable).
  void Awaken(const std::vector<GameObject*>& batch);

 private:
  // The engine's frame, the objects and the loader drive the lifecycle.
  friend class GameObject;
  friend class Engine;
  friend class SceneLoader;
  friend class SceneBuilder;
  friend Component* AddComponentForType(GameObject&, const TypeInfo&, std::unique_ptr<Component>);
  int NextInstanceId() { return nextId_++; }
  void RegisterObject(GameObject* o);       // new object enters creation order
  void RegisterComponent(Component* c);     // new component enters creation order
  void DiscardUnborn(const std::vector<GameObject*>& batch);  // drop a batch that failed to load
  void WakeComponent(Component* c);                    // Awake/OnEnable for one added component
  void OnActiveChanged(GameObject& o, bool nowActive);
  void RunFixedUpdates();
  void RunSystemsFixedStep(float dt);
  void RunUpdates();
  void RunSystemsFrameUpdate();
  void RunLateUpdates();
  void FlushDestroyed();
  void DestroyAllExceptPersistent();
  void SendApplicationFocus(bool focus);
  void DestroyNow(GameObject* o);
  void ReleaseTree(GameObject* o);
  void EnsureStarted(Component* c);
  static bool Runnable(const Component* c, const GameObject* o);

  Engine& engine_;
  int nextId_ = 1;
  std::vector<GameObject*> objects_;                 // owned: roots and children, creation order
  std::vector<std::unique_ptr<GameObject>> owned_;   // parallel ownership
  std::vector<Component*> components_;               // creation order
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  bool haveDestroyed_ = false;
  std::vector<std::pair<std::type_index, std::unique_ptr<SceneSystem>>> systems_;
  SceneRandom random_;
  RoutineScheduler routines_;
};

// --- Template definitions.

template <class S>
S& Scene::System() {
  const std::type_index key(typeid(S));
  for (auto& [k, s] : systems_)
    if (k == key) return static_cast<S&>(*s);
  auto sys = std::make_unique<S>(*this);
  S& ref = *sys;
  systems_.emplace_back(key, std::move(sys));
  return ref;
}

template <class S>
S* Scene::FindSystem() const {
  const std::type_index key(typeid(S));
  for (auto& [k, s] : systems_)
    if (k == key) return static_cast<S*>(s.get());
  return nullptr;
}

template <class T>
T* Scene::FindObjectOfType() const {
  for (auto* o : objects_)
    if (o->activeInHierarchy() && !o->pendingDestroy())
      if (auto* c = o->GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType() const {
  std::vector<T*> out;
  for (auto* o : objects_)
    if (o->activeInHierarchy() && !o->pendingDestroy())
      for (auto* c : o->GetComponents<T>()) out.push_back(c);
  return out;
}

}  // namespace rb
