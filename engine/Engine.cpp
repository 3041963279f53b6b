#include "engine/Engine.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/Log.h"
#include "engine/RandomDraws.h"
#include "engine/SceneLoader.h"

// --- SceneRandom

float SceneRandom::Float(float a, float b) {
  if (a > b) std::swap(a, b);
  // 24 random bits map exactly onto [0, 1] with both ends reachable.
  const uint64_t bits = gen_() >> 40;
  const float u = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
  return a + (b - a) * u;
}

int SceneRandom::Int(int a, int b) {
  if (a > b) std::swap(a, b);
  return random_draws::IntInclusive(gen_, a, b);
}

// --- Scene

Scene::Scene(Engine& engine) : engine_(engine) {
  objects_.reserve(256);
  owned_.reserve(256);
  components_.reserve(1024);
}

Scene::~Scene() {
  // Tear-down still tells components they go (singletons clear their Instance).
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  }
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->awoken_) c->OnDestroy();
    for (auto& [k, s] : systems_) s->OnComponentDestroyed(*c);
  }
  components_.clear();
  objects_.clear();
  owned_.clear();
  systems_.clear();
}

GameObject* Scene::CreateObject(const std::string& name, GameObject* parent) {
  auto o = std::make_unique<GameObject>(this, name);
  GameObject* raw = o.get();
  owned_.push_back(std::move(o));
  objects_.push_back(raw);
  raw->inScene_ = true;
  if (parent) {
    parent->AttachChild(raw);
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
  }
  return raw;
}

void Scene::RegisterObject(GameObject* o) {
  owned_.emplace_back(o);
  objects_.push_back(o);
}

void Scene::RegisterComponent(Component* c) { components_.push_back(c); }

void Scene::WakeComponent(Component* c) {
  GameObject* o = c->owner_;
  if (!o || !o->activeInHierarchy_ || c->destroyRequested_) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  if (c->enabled_ && !c->enabledCalled_ && o->activeInHierarchy_ && !c->destroyRequested_) {
    c->enabledCalled_ = true;
    c->OnEnable();
  }
}

void Scene::Awaken(const std::vector<GameObject*>& batch) {
  for (auto* o : batch) o->inScene_ = true;
  for (auto* o : batch) {
    if (!o->activeInHierarchy_ || o->pendingDestroy_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) WakeComponent(o->components_[i].get());
  }
}

void Scene::DiscardUnborn(const std::vector<GameObject*>& batch) {
  // Never woken: no callbacks, just forget them.
  for (auto* o : batch) {
    o->pendingDestroy_ = true;
    o->inScene_ = false;
    if (o->parent_ && std::find(batch.begin(), batch.end(), o->parent_) == batch.end()) o->parent_->DetachChild(o);
  }
  std::erase_if(components_, [](Component* c) { return c->owner_->pendingDestroy_ && !c->owner_->inScene_; });
  std::erase_if(objects_, [](GameObject* o) { return o->pendingDestroy_ && !o->inScene_; });
  std::erase_if(owned_, [](const std::unique_ptr<GameObject>& o) { return o->pendingDestroy_ && !o->inScene_; });
}

void Scene::OnActiveChanged(GameObject& o, bool nowActive) {
  if (nowActive) {
    for (size_t i = 0; i < o.components_.size(); ++i) WakeComponent(o.components_[i].get());
  } else {
    for (size_t i = 0; i < o.components_.size(); ++i) {
      Component* c = o.components_[i].get();
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
      routines_.StopAll(c);
    }
  }
  for (auto& [k, s] : systems_) s->OnObjectActiveChanged(o, nowActive);
}

void Scene::EnsureStarted(Component* c) {
  if (!c->started_) {
    c->started_ = true;
    c->Start();
  }
}


bool Scene::Runnable(const Component* c, const GameObject* o) {
  return c->enabled_ && !c->destroyRequested_ && o->activeInHierarchy_ && o->inScene_;
}

void Scene::RunFixedUpdates() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!Runnable(c, c->owner_) || !c->awoken_) continue;
    EnsureStarted(c);
    if (Runnable(c, c->owner_)) c->FixedUpdate();
  }
}

void Scene::RunSystemsFixedStep(float dt) {
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->FixedStep(dt);
}

void Scene::RunUpdates() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!Runnable(c, c->owner_) || !c->awoken_) continue;
    EnsureStarted(c);
    if (Runnable(c, c->owner_)) c->Update();
  }
}

void Scene::RunSystemsFrameUpdate() {
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->FrameUpdate();
}

void Scene::RunLateUpdates() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!Runnable(c, c->owner_) || !c->started_) continue;
    c->LateUpdate();
  }
}

void Scene::SendApplicationFocus(bool focus) {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (Runnable(c, c->owner_) && c->awoken_) c->OnApplicationFocus(focus);
  }
}

void Scene::Destroy(GameObject* o) {
  if (!o || o->pendingDestroy_ || o->asset_) return;
  o->pendingDestroy_ = true;
  destroyQueue_.push_back(o);
}

void Scene::Destroy(Component* c) {
  if (!c || c->destroyRequested_) return;
  c->destroyRequested_ = true;
  componentDestroyQueue_.push_back(c);
}

void Scene::DestroyImmediate(GameObject* o) {
  if (!o || o->asset_) return;
  DestroyNow(o);
  FlushDestroyed();
}

void Scene::ReleaseTree(GameObject* o) {
  // Callbacks first (children after their parent), memory later in FlushDestroyed.
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    c->destroyRequested_ = true;
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  }
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    routines_.StopAll(c);
    if (c->awoken_) c->OnDestroy();
    for (auto& [k, s] : systems_) s->OnComponentDestroyed(*c);
  }
  o->pendingDestroy_ = true;
  o->inScene_ = false;
  for (size_t i = 0; i < o->children_.size(); ++i) ReleaseTree(o->children_[i]);
}

void Scene::DestroyNow(GameObject* o) {
  if (!o->inScene_) return;  // already released
  ReleaseTree(o);
  if (o->parent_ && !o->parent_->pendingDestroy_) o->parent_->DetachChild(o);
  haveDestroyed_ = true;
}

void Scene::FlushDestroyed() {
  // Queued components of surviving objects.
  for (size_t i = 0; i < componentDestroyQueue_.size(); ++i) {
    Component* c = componentDestroyQueue_[i];
    GameObject* o = c->owner_;
    if (o->pendingDestroy_) continue;  // goes with its object
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
    routines_.StopAll(c);
    if (c->awoken_) c->OnDestroy();
    for (auto& [k, s] : systems_) s->OnComponentDestroyed(*c);
    std::erase(components_, c);
    std::erase_if(o->components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
  componentDestroyQueue_.clear();

  // Objects: callbacks for every queued tree, then free the memory in one sweep.
  for (size_t i = 0; i < destroyQueue_.size(); ++i) {
    GameObject* o = destroyQueue_[i];
    DestroyNow(o);
  }
  destroyQueue_.clear();
  if (!haveDestroyed_) return;
  haveDestroyed_ = false;
  std::erase_if(components_, [](Component* c) { return c->owner_->pendingDestroy_ && !c->owner_->inScene_; });
  std::erase_if(objects_, [](GameObject* o) { return o->pendingDestroy_ && !o->inScene_; });
  std::erase_if(owned_, [](const std::unique_ptr<GameObject>& o) { return o->pendingDestroy_ && !o->inScene_; });
}

void Scene::DestroyAllExceptPersistent() {
  for (auto* o : roots())
    // Objects of a level being built (not yet in the scene) are not the old level's.
    if (!o->dontDestroyOnLoad_ && o->inScene_) {
      o->pendingDestroy_ = true;
      DestroyNow(o);
    }
  destroyQueue_.clear();
  FlushDestroyed();
}

void Scene::DontDestroyOnLoad(GameObject* o) {
  if (!o) return;
  o->root()->dontDestroyOnLoad_ = true;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  for (auto* o : objects_)
    if (o->inScene_ && o->activeInHierarchy_ && o->tag == tag) return o;
  return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto* o : objects_)
    if (o->inScene_ && o->activeInHierarchy_ && o->tag == tag) out.push_back(o);
  return out;
}

GameObject* Scene::Find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) {
    std::string_view p = nameOrPath;
    if (!p.empty() && p[0] == '/') p.remove_prefix(1);
    const size_t slash = p.find('/');
    const std::string_view first = p.substr(0, slash);
    for (auto* o : objects_) {
      if (o->parent_ || !o->inScene_ || o->name != first) continue;
      if (slash == std::string_view::npos) return o;
      if (GameObject* f = o->FindChild(p.substr(slash + 1))) return f;
    }
    return nullptr;
  }
  for (auto* o : objects_)
    if (o->inScene_ && o->activeInHierarchy_ && o->name == nameOrPath) return o;
  return nullptr;
}

GameObject* Scene::FindById(int id) const {
  for (auto* o : objects_)
    if (o->id_ == id) return o;
  return nullptr;
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (auto* o : objects_)
    if (!o->parent_ && !o->pendingDestroy_) out.push_back(o);
  return out;
}

// --- Engine

thread_local Engine* Engine::current_ = nullptr;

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
  if (driver_) driver_->Poll(inputFrame_, c.time, c.frameCount + 1);
  Input::BeginFrame(inputFrame_);
  if (inputFrame_.hasFocus != focused_) SetFocus(inputFrame_.hasFocus);

  c.frameCount++;
  c.unscaledDeltaTime = frameSeconds;
  c.deltaTime = std::min(frameSeconds, c.maximumDeltaTime) * c.timeScale;
  c.realtime += frameSeconds;
  c.time += c.deltaTime;

  if (inputFrame_.pointerPressOn) PointerDown(inputFrame_.pointerPressOn);

  // 2. Fixed steps.
  c.accumulator += c.deltaTime;
  const double fixed = c.fixedDeltaTime;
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
    const Json doc = levelData_;
    const std::string src = levelSource_;
    LoadLevelData(doc, src);
  }
}

// --- Static facades

static Engine::Clock& ClockRef() { return Engine::Get().clock(); }

float Time::deltaTime() {
  const auto& c = ClockRef();
  return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
float Time::unscaledDeltaTime() { return ClockRef().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return ClockRef().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float s) { ClockRef().fixedDeltaTime = s; }
float Time::timeScale() { return ClockRef().timeScale; }
void Time::SetTimeScale(float s) { ClockRef().timeScale = s < 0 ? 0 : s; }
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
  const auto& c = ClockRef();
  return c.inFixedStep ? c.fixedTime : c.time;
}
float Time::fixedTime() { return static_cast<float>(ClockRef().fixedTime); }
float Time::unscaledTime() { return static_cast<float>(ClockRef().realtime); }
float Time::realtimeSinceStartup() { return static_cast<float>(ClockRef().realtime); }
double Time::realtimeAsDouble() { return ClockRef().realtime; }
long long Time::frameCount() { return ClockRef().frameCount; }
bool Time::inFixedTimeStep() { return ClockRef().inFixedStep; }

float Random::Float(float a, float b) { return Engine::Get().scene().random().Float(a, b); }
int Random::Int(int a, int b) { return Engine::Get().scene().random().Int(a, b); }
float Random::value() { return Engine::Get().scene().random().Value(); }

namespace {
// The device: one for the whole process, shared by every engine in it (set it
// before starting engines on other threads).
struct AppState {
  Application::UrlHandler urlHandler;
  std::string dataPath;
  int width = 1080, height = 1920;
  float dpi = 320.0f;
};
AppState& App() {
  static AppState s;
  return s;
}
}  // namespace

void Application::OpenURL(const std::string& url) {
  if (App().urlHandler) App().urlHandler(url);
  else Log::Info("open URL: " + url);
}

Application::UrlHandler Application::SetUrlHandler(UrlHandler handler) {
  UrlHandler prev = std::move(App().urlHandler);
  App().urlHandler = std::move(handler);
  return prev;
}

bool Application::isFocused() { return Engine::Current() ? Engine::Current()->focused() : true; }

const std::string& Application::dataPath() {
  // Worked out once (thread-safe), used while no path was set.
  static const std::string fallback = [] {
    if (const char* d = std::getenv("RAGBRAWL_DATA"); d && *d) return std::string(d);
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/ragbrawl";
    return std::string(".ragbrawl");
  }();
  const std::string& p = App().dataPath;
  return p.empty() ? fallback : p;
}

void Application::SetDataPath(const std::string& path) { App().dataPath = path; }

float Screen::dpi() { return App().dpi; }
int Screen::width() { return App().width; }
int Screen::height() { return App().height; }
void Screen::Set(int w, int h, float d) {
  App().width = w;
  App().height = h;
  App().dpi = d;
}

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
