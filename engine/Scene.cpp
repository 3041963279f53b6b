/*
 * Runs component callbacks and object lifetimes over flat lists kept in creation order. Flags on
 * each component record how far it has come: awoken_, enabledCalled_ and started_ are set just
 * before Awake, OnEnable and Start, and teardown consults the first two, so a component that never
 * woke gets no OnDestroy. Destroy just marks and queues; FlushDestroyed later sends the callbacks
 * and frees the memory. objects_ and components_ borrow pointers, while owned_ holds the objects
 * and each object holds its components, so borrowed entries must go before their owners.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Engine.h"

namespace rb {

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

// Takes ownership of a raw pointer, so the caller must not delete it; inScene_ is left for the
// caller to set.
void Scene::RegisterObject(GameObject* o) {
  owned_.emplace_back(o);
  objects_.push_back(o);
}

void Scene::RegisterComponent(Component* c) { components_.push_back(c); }

void Scene::WakeComponent(Component* c) {
  GameObject* o = c->owner_;
  if (!o || !o->activeInHierarchy_ || c->destroyRequested_) return;
  if (!c->awoken_) {
    // Set before the call, so a nested wake from inside Awake cannot run Awake twice.
    c->awoken_ = true;
    c->Awake();
  }
  // Checked afresh because Awake may have disabled, deactivated or destroyed the component. A
  // disabled one has had Awake by now but gets no OnEnable yet.
  if (c->enabled_ && !c->enabledCalled_ && o->activeInHierarchy_ && !c->destroyRequested_) {
    c->enabledCalled_ = true;
    c->OnEnable();
  }
}

void Scene::Awaken(const std::vector<GameObject*>& batch) {
  // The whole batch enters the scene first, so an Awake in the first object can already find an
  // active later one by name or tag.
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
    // Only links to a parent outside the batch need cutting; the others vanish with both ends.
    if (o->parent_ && std::find(batch.begin(), batch.end(), o->parent_) == batch.end()) o->parent_->DetachChild(o);
  }
  // Components go first: the test reads their owner, which the last erase deletes.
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
      // Routines of a deactivated object are dropped, and the branch above does not bring them
      // back; an OnEnable would have to start them anew.
      routines_.StopAll(c);
    }
  }
  for (auto& [k, s] : systems_) s->OnObjectActiveChanged(o, nowActive);
}

// Both update passes call this, so Start runs in whichever reaches the component first, and once.
void Scene::EnsureStarted(Component* c) {
  if (!c->started_) {
    c->started_ = true;
    c->Start();
  }
}


// pendingDestroy_ is not tested: components of an object queued by Destroy keep getting updates
// until FlushDestroyed.
bool Scene::Runnable(const Component* c, const GameObject* o) {
  return c->enabled_ && !c->destroyRequested_ && o->activeInHierarchy_ && o->inScene_;
}

void Scene::RunFixedUpdates() {
  // The size is read each round, so a component appended by a callback is reached in the same
  // pass: with 5 entries, one added while index 4 runs is visited next.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!Runnable(c, c->owner_) || !c->awoken_) continue;
    EnsureStarted(c);
    if (Runnable(c, c->owner_)) c->FixedUpdate();
  }
}

void Scene::RunSystemsFixedStep(float dt) {
  // An index survives a step that creates another system and so makes the vector reallocate.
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
    // Tests started_ rather than awoken_, so a component woken after the update pass waits for its
    // Start before it gets LateUpdate.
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

// Also completes whatever else was queued, since it ends in a full flush. If o itself was queued,
// DestroyNow skips that entry because inScene_ is already false.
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
  // Set on the root because DestroyAllExceptPersistent looks at roots and takes or spares whole
  // trees.
  o->root()->dontDestroyOnLoad_ = true;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  // Creation order decides between several matches, and an object queued for destruction still
  // counts until the flush.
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
  // For "/A/B/C" the leading slash is dropped, first becomes "A" and FindChild gets "B/C"; "/A"
  // returns the root itself. Unlike the plain-name search, this one accepts an inactive root, and
  // it tries further roots of the same name if the first lacks the child.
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
  // Objects not yet in the scene are included; callers that mind must check inScene_.
  for (auto* o : objects_)
    if (!o->parent_ && !o->pendingDestroy_) out.push_back(o);
  return out;
}

}  // namespace rb
