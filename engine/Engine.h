#pragma once
// The engine: one scene (Scene.h), its handle table (Handle.h) and the state of
// the run (EngineContext.h), the clock, the frame schedule, and level loading and
// reload. Game code reaches the engine running on its thread through the static
// facades (Time, Random, Resources, Instantiate, Destroy) and Engine::Current().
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
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/EngineContext.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace rb {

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

}  // namespace rb
