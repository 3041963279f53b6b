/*
 * Drives the game one frame at a time and decides which engine a thread's static calls reach.
 * RunFrame makes its engine current, turns real seconds into game time, pays that out in fixed
 * steps, then runs the frame callbacks and ends with destruction and pending loads. Requests to
 * load or reload only set state that LoadPending acts on at the frame's end. A level load builds
 * the new objects before the old ones go.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/Log.h"
#include "engine/SceneLoader.h"

namespace rb {

// --- Engine

thread_local Engine* Engine::current_ = nullptr;

// The handle table switches together with the engine, so handles resolve in the engine whose code
// is running.
void Engine::MakeCurrent(Engine* engine) {
  current_ = engine;
  HandleTable::SetCurrent(engine ? &engine->handles_ : nullptr);
}

Engine::CurrentScope::CurrentScope(Engine& engine) : previous_(current_) { MakeCurrent(&engine); }
Engine::CurrentScope::~CurrentScope() { MakeCurrent(previous_); }

namespace {
// Engines alive on this thread, oldest first: when the current one goes, the
// newest survivor becomes current (never a destroyed one).
std::vector<Engine*>& ThreadEngines() {
  static thread_local std::vector<Engine*> engines;
  return engines;
}
}  // namespace

Engine::Engine() {
  ThreadEngines().push_back(this);
  MakeCurrent(this);
  if (const char* a = std::getenv("RAGBRAWL_ASSETS"); a && *a) assetDir_ = a;
  else assetDir_ = RAGBRAWL_ASSET_DIR;
  scene_ = std::make_unique<Scene>(*this);
}

Engine::~Engine() {
  {
    // Tear-down callbacks see this engine, whichever one the thread was running.
    CurrentScope running(*this);
    scene_.reset();
    SceneLoader::ReleaseAssets(*this);
    context_.Clear();
  }
  auto& engines = ThreadEngines();
  // Removed before a successor is picked. With A, B and C alive and C current, destroying C makes
  // B current, while destroying A leaves C in place.
  std::erase(engines, this);
  if (current_ == this) MakeCurrent(engines.empty() ? nullptr : engines.back());
}

Engine* Engine::Current() { return current_; }

Engine& Engine::Get() {
  if (!current_) {
    Log::Error("no engine is running");
    std::abort();
  }
  return *current_;
}

void Engine::SetSeed(uint64_t seed) {
  seed_ = seed;
  scene_->random().Seed(seed);
}

void Engine::RunFrame(float frameSeconds) {
  CurrentScope running(*this);
  Clock& c = clock_;
  // 1. Input snapshot.
  inputFrame_.heldKeys.clear();
  inputFrame_.pointerPressOn = nullptr;
  inputFrame_.hasFocus = focused_;
  // The driver is given the number of the frame about to run, since frameCount only goes up below.
  if (driver_) driver_->Poll(inputFrame_, c.time, c.frameCount + 1);
  Input::BeginFrame(inputFrame_);
  if (inputFrame_.hasFocus != focused_) SetFocus(inputFrame_.hasFocus);

  c.frameCount++;
  c.unscaledDeltaTime = frameSeconds;
  // The cap applies before the scale: a 0.5 s frame at time scale 2 gives 1/3 * 2 = 0.667 s of
  // game time, while realtime advances the full 0.5 s.
  c.deltaTime = std::min(frameSeconds, c.maximumDeltaTime) * c.timeScale;
  c.realtime += frameSeconds;
  c.time += c.deltaTime;

  if (inputFrame_.pointerPressOn) PointerDown(inputFrame_.pointerPressOn);

  // 2. Fixed steps.
  c.accumulator += c.deltaTime;
  const double fixed = c.fixedDeltaTime;
  // With 0.02 s steps and 1/60 s frames, the first frame holds 0.0167 and runs no step; the second
  // holds 0.0333, runs one and carries 0.0133 over. The 1e-9 slack lets a step run when rounding
  // leaves the sum just short, and the remainder is then held at zero. A step length of zero would
  // loop forever, so it runs none.
  while (fixed > 0 && c.accumulator + 1e-9 >= fixed) {
    c.accumulator -= fixed;
    if (c.accumulator < 0) c.accumulator = 0;
    c.fixedTime += fixed;
    c.inFixedStep = true;
    scene_->RunFixedUpdates();
    scene_->RunSystemsFixedStep(static_cast<float>(fixed));
    c.inFixedStep = false;
    c.fixedStepCount++;
  }

  // 3-5. Frame callbacks, routines and tweens, late callbacks.
  scene_->RunUpdates();
  scene_->routines().RunDue(c.time, c.realtime, c.frameCount);
  scene_->RunSystemsFrameUpdate();
  scene_->RunLateUpdates();

  // 6. End of frame.
  scene_->FlushDestroyed();
  LoadPending();
  if (onFrameEnd) onFrameEnd();
}

void Engine::RunFrames(int count, float frameSeconds) {
  for (int i = 0; i < count; ++i) RunFrame(frameSeconds);
}

void Engine::RunGameSeconds(double seconds, float frameSeconds) {
  // The slack stops rounding in the summed frame times from costing one extra frame.
  const double end = clock_.time + seconds - 1e-9;
  // While game time is frozen (time scale 0) it never reaches `end`; frames still
  // render, and the run gives up after the same span of real time so it cannot hang.
  const double realEnd = clock_.realtime + seconds - 1e-9;
  while (clock_.time < end) {
    if (clock_.timeScale <= 0 && clock_.realtime >= realEnd) break;
    if (frameSeconds <= 0) break;
    RunFrame(frameSeconds);
  }
}

void Engine::SetFocus(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  scene_->SendApplicationFocus(focused);
}

void Engine::PointerDown(GameObject* o) {
  if (!o || !o->activeInHierarchy()) return;
  for (size_t i = 0; i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    if (c->isActiveAndEnabled()) c->OnPointerDown();
  }
}

void Engine::LoadLevel(const std::string& path) {
  Json doc = SceneLoader::ReadJsonFile(path);
  LoadLevelData(doc, path);
  // Reached only when the load succeeded, so a failed one keeps the old path.
  levelPath_ = path;
}

void Engine::LoadLevelData(const Json& document, const std::string& sourceName) {
  CurrentScope running(*this);
  // Build everything first: a broken document leaves the running scene untouched.
  std::vector<GameObject*> batch = SceneLoader::BuildLevel(*scene_, document, sourceName);
  scene_->DestroyAllExceptPersistent();
  levelData_ = document;
  levelSource_ = sourceName;
  hasLevelData_ = true;
  levelLoads_++;
  scene_->Awaken(batch);
}

void Engine::RequestReload() { reloadRequested_ = true; }
void Engine::RequestLoad(const std::string& path) { loadRequested_ = path; }

void Engine::LoadPending() {
  if (!loadRequested_.empty()) {
    // The request is taken out before loading, so a RequestLoad made by an Awake during this load
    // survives until the next frame. A load also cancels a reload asked for in the same frame.
    std::string path = std::move(loadRequested_);
    loadRequested_.clear();
    reloadRequested_ = false;
    try {
      LoadLevel(path);
    } catch (const std::exception& e) {
      Log::Error(e.what());
    }
    return;
  }
  if (reloadRequested_) {
    reloadRequested_ = false;
    if (!hasLevelData_) return;
    // Copies, because LoadLevelData overwrites both members while still holding references to its
    // arguments.
    const Json doc = levelData_;
    const std::string src = levelSource_;
    LoadLevelData(doc, src);
  }
}

// Needs a running engine, since Engine::Get aborts without one; a null original is only logged.
GameObject* Instantiate(GameObject* original, Transform* parent) {
  if (!original) {
    Log::Error("Instantiate: the object to instantiate is null");
    return nullptr;
  }
  return SceneLoader::Instantiate(Engine::Get().scene(), *original, parent ? parent->gameObject() : nullptr);
}

GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  if (!original) {
    Log::Error("Instantiate: the object to instantiate is null");
    return nullptr;
  }
  return SceneLoader::Instantiate(Engine::Get().scene(), *original, parent ? parent->gameObject() : nullptr,
                                  &position, &rotation);
}

void Destroy(GameObject* o) { Engine::Get().scene().Destroy(o); }
void Destroy(Component* c) { Engine::Get().scene().Destroy(c); }
void DontDestroyOnLoad(GameObject* o) { Engine::Get().scene().DontDestroyOnLoad(o); }

}  // namespace rb
