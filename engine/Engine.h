#pragma once
// The engine: one scene of objects, the frame schedule, time, per-scene random
// numbers, scene systems (physics), scene loading and reload, and application
// services. Game code reaches the current engine through the static facades
// (Time, Random, Resources, Application, Instantiate, Destroy).
//
// One rendered frame, in this order (determinism depends on it):
//   1. input snapshot from the driver;
//   2. while the accumulator holds a fixed step: every FixedUpdate, then each
//      scene system's step (physics, which delivers collision-begin callbacks);
//   3. every Update in creation order (Start runs just before a component's first
//      FixedUpdate or Update);
//   4. timed routines whose wait has elapsed, then tweens and other frame systems;
//   5. every LateUpdate;
//   6. destruction requested during the frame, then a requested scene load.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/GameObject.h"
#include "engine/Input.h"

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

class SceneRandom {
 public:
  explicit SceneRandom(uint64_t seed = 1) : gen_(seed) {}
  void Seed(uint64_t seed) { gen_.seed(seed); }
  float Float(float a, float b);  // uniform in the closed interval [a, b]
  int Int(int a, int b);          // uniform in {a, ..., b}
  float Value() { return Float(0.0f, 1.0f); }

 private:
  std::mt19937_64 gen_;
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

  // --- Engine internals.
  int NextInstanceId() { return nextId_++; }
  void RegisterObject(GameObject* o);       // new object enters creation order
  void RegisterComponent(Component* c);     // new component enters creation order
  void Awaken(const std::vector<GameObject*>& batch);  // Awake/OnEnable for a created batch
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

  std::vector<GameObject*>& objectsMutable() { return objects_; }

 private:
  friend class GameObject;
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

// Time of the current engine. Inside a fixed step, deltaTime() is the fixed step.
class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float timeScale();
  static void SetTimeScale(float scale);
  static float time();                  // game time (scaled), seconds
  static double timeAsDouble();
  static float fixedTime();
  static float unscaledTime();
  static float realtimeSinceStartup();  // real time since start-up (unscaled in headless runs)
  static double realtimeAsDouble();
  static long long frameCount();
  static bool inFixedTimeStep();
};

// Uniform random numbers of the current scene.
class Random {
 public:
  static float Range(float a, float b) { return Float(a, b); }
  static float Float(float a, float b);  // closed interval [a, b]
  static int Int(int a, int b);          // {a, ..., b}, both ends included
  static float value();
};

// Application services: focus, screen, opening URLs (through a handler, never a shell).
class Application {
 public:
  using UrlHandler = std::function<void(const std::string&)>;
  static void OpenURL(const std::string& url);
  static UrlHandler SetUrlHandler(UrlHandler handler);
  static bool isFocused();
  static const std::string& dataPath();  // where preferences live
  static void SetDataPath(const std::string& path);
};

class Screen {
 public:
  static float dpi();
  static int width();
  static int height();
  static void Set(int width, int height, float dpi);
};

// Creates objects from templates or clones of existing objects (see SceneLoader).
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
void Destroy(GameObject* o);
void Destroy(Component* c);
void DontDestroyOnLoad(GameObject* o);

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine running on the calling thread: the one whose frame, load or
  // callbacks are running, else the most recently created one on this thread.
  static Engine* Current();
  static Engine& Get();

  // Makes `engine` the calling thread's current engine until the scope ends.
  class CurrentScope {
   public:
    explicit CurrentScope(Engine& engine);
    ~CurrentScope();
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

   private:
    Engine* previous_;
  };

  Scene& scene() { return *scene_; }
  // Slots of every object and component of this engine (see Handle.h).
  HandleTable& handles() { return handles_; }
  // State of this run kept by the layers and the game (see EngineContext.h).
  EngineContext& context() { return context_; }

  // --- Time.
  struct Clock {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;  // a long frame runs at most this much game time
    double time = 0;
    double fixedTime = 0;
    double realtime = 0;
    double accumulator = 0;
    long long frameCount = 0;
    long long fixedStepCount = 0;
    bool inFixedStep = false;
  };
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }

  // --- Frames.
  void SetInputDriver(InputDriver* driver) { driver_ = driver; }
  InputDriver* inputDriver() const { return driver_; }
  void RunFrame(float frameSeconds = 1.0f / 60.0f);
  void RunFrames(int count, float frameSeconds = 1.0f / 60.0f);
  // Runs frames until `seconds` of game time have passed.
  void RunGameSeconds(double seconds, float frameSeconds = 1.0f / 60.0f);
  // Called after every frame (trace writers, observers).
  std::function<void()> onFrameEnd;

  // --- Scenes.
  // Replaces the scene's objects (all but the persistent ones) with a level file;
  // throws SceneLoadError, leaving the scene as it was, when the file is bad.
  void LoadLevel(const std::string& path);
  // Loads a level document held in memory (`sourceName` names it in errors).
  void LoadLevelData(const Json& document, const std::string& sourceName);
  // At the end of the current frame, reload the current level (or load another).
  void RequestReload();
  void RequestLoad(const std::string& path);
  const std::string& currentLevelPath() const { return levelPath_; }
  int levelLoadCount() const { return levelLoads_; }

  // --- Focus and pointer.
  void SetFocus(bool focused);
  bool focused() const { return focused_; }
  void PointerDown(GameObject* o);

  // --- Settings.
  void SetSeed(uint64_t seed);
  uint64_t seed() const { return seed_; }
  const std::string& assetDir() const { return assetDir_; }
  void SetAssetDir(const std::string& dir) { assetDir_ = dir; }

 private:
  void LoadPending();

  static void MakeCurrent(Engine* engine);

  static thread_local Engine* current_;
  HandleTable handles_;    // first: every object and component releases its slot into it
  EngineContext context_;  // outlives the scene: components reach it while torn down
  std::unique_ptr<Scene> scene_;
  Clock clock_;
  InputDriver* driver_ = nullptr;
  InputFrame inputFrame_;
  bool focused_ = true;
  uint64_t seed_ = 1;
  std::string assetDir_;
  std::string levelPath_;
  Json levelData_;
  std::string levelSource_;
  bool hasLevelData_ = false;
  bool reloadRequested_ = false;
  std::string loadRequested_;
  int levelLoads_ = 0;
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
