/*
 * Keeps the object tree, derives world poses from it and passes state changes on to components. A
 * transform stores only local values, so a world read climbs the parent chain and a world write
 * converts back through it. Activity flows the other way, from parent to children, and a change in
 * a live object is reported to the scene. Parent and child links are two-sided and change together
 * in AttachChild and DetachChild. Components are owned by their object and join the scene in
 * AddComponentForType.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Collision.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace rb {

// --- Transform

Transform* Transform::parent() const { return owner_.parent_ ? &owner_.parent_->transform_ : nullptr; }

// Scale, then rotation, then offset: under a parent at (10, 0, 0) with scale 2 and no rotation,
// local (1, 0, 0) lands at (12, 0, 0). Nothing is cached, so the cost grows with depth.
Vector3 Transform::position() const {
  const Transform* p = parent();
  if (!p) return localPosition_;
  return p->position() + p->rotation() * (p->lossyScale() * localPosition_);
}

Quaternion Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() * localRotation_ : localRotation_;
}

Vector3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const Vector3& world) {
  const Transform* p = parent();
  if (!p) { localPosition_ = world; return; }
  const Vector3 s = p->lossyScale();
  const Vector3 local = Inverse(p->rotation()) * (world - p->position());
  // An axis the parent scales to zero cannot be undone, so its local value becomes 0.
  localPosition_ = Vector3(s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0);
}

void Transform::SetRotation(const Quaternion& world) {
  const Transform* p = parent();
  localRotation_ = p ? Inverse(p->rotation()) * world : world;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
  const Vector3 dir = target - position();
  if (glm::length2(dir) < 1e-12f) return;
  SetRotation(LookRotation(dir, worldUp));
}

void Transform::Rotate(const Vector3& eulerDeg, bool worldSpace) {
  const Quaternion r = Euler(eulerDeg);
  // Multiplying on the left turns about world axes, on the right about the object's own.
  if (worldSpace) SetRotation(r * rotation());
  else localRotation_ = localRotation_ * r;
}

void Transform::Translate(const Vector3& delta, bool worldSpace) {
  SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  return position() + rotation() * (lossyScale() * local);
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  const Vector3 s = lossyScale();
  const Vector3 v = Inverse(rotation()) * (world - position());
  return Vector3(s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0, s.z != 0 ? v.z / s.z : 0);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* np = newParent ? newParent->gameObject() : nullptr;
  if (np == owner_.parent_) return;
  // Starts at the new parent itself, so parenting an object to itself is refused too; either case
  // would make the walks up the parent chain endless.
  for (GameObject* a = np; a; a = a->parent_)
    if (a == &owner_) {
      Log::Error("cannot parent an object to its own descendant", &owner_);
      return;
    }
  // Read before the links change, because both climb the current parent chain.
  const Vector3 wp = position();
  const Quaternion wr = rotation();
  if (owner_.parent_) owner_.parent_->DetachChild(&owner_);
  if (np) np->AttachChild(&owner_);
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
  }
  // Last, so the scene hears of a change in activity with parent and pose final. A root counts as
  // having an active parent.
  owner_.UpdateActiveInHierarchy(np ? np->activeInHierarchy_ : true);
}

size_t Transform::childCount() const { return owner_.children_.size(); }

Transform* Transform::GetChild(size_t index) const {
  return index < owner_.children_.size() ? &owner_.children_[index]->transform_ : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
  GameObject* o = owner_.FindChild(path);
  return o ? &o->transform_ : nullptr;
}

Transform* Transform::root() const {
  const GameObject* o = &owner_;
  while (o->parent_) o = o->parent_;
  return const_cast<Transform*>(&o->transform_);
}

int Transform::GetSiblingIndex() const {
  if (!owner_.parent_) return 0;
  const auto& c = owner_.parent_->children_;
  return static_cast<int>(std::find(c.begin(), c.end(), &owner_) - c.begin());
}

void Transform::SetSiblingIndex(int index) {
  GameObject* parent = owner_.parent_;
  if (!parent) return;
  auto& c = parent->children_;
  // Removed first, so the index counts the other siblings: moving A to 2 in [A, B, C] gives [B, C,
  // A], and 9 clamps to the same place.
  std::erase(c, &owner_);
  const int clamped = index < 0 ? 0 : (index > static_cast<int>(c.size()) ? static_cast<int>(c.size()) : index);
  c.insert(c.begin() + clamped, &owner_);
}

// --- Component

Component::~Component() {
  // The owner must still be alive here, which holds because GameObject's destructor clears its
  // components itself. A component never added to an object has no slot to release.
  if (owner_ && owner_->handles_) owner_->handles_->Release(handleRef_);
}

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name; }
const std::string& Component::tag() const { return owner_->tag; }
bool Component::CompareTag(std::string_view t) const { return owner_->tag == t; }
bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // The new flag is kept either way, but callbacks are sent only to an awake component on a live,
  // active object.
  if (!owner_ || !owner_->inScene_ || !owner_->activeInHierarchy_ || !awoken_) return;
  if (e && !enabledCalled_) {
    // Marked before the call, so a handler that toggles enabled again still gets matched pairs of
    // OnEnable and OnDisable.
    enabledCalled_ = true;
    OnEnable();
  } else if (!e && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

void Component::StartCoroutine(Routine routine) {
  if (!owner_ || !owner_->scene_ || !owner_->activeInHierarchy_) {
    // Like a real engine: an inactive object cannot run routines.
    Log::Warning("timed routine not started: object is inactive", owner_);
    return;
  }
  owner_->scene_->routines().Start(this, std::move(routine));
}

void Component::StopAllCoroutines() {
  if (owner_ && owner_->scene_) owner_->scene_->routines().StopAll(this);
}

// --- GameObject

GameObject::GameObject(Scene* scene, std::string n)
    : name(std::move(n)), scene_(scene), handles_(scene ? &scene->engine().handles() : nullptr),
      id_(scene ? scene->NextInstanceId() : 0), transform_(*this) {
  if (handles_) handleRef_ = handles_->Acquire(this);
}

GameObject::~GameObject() {
  // Components go first, while handles to the object still resolve for their destructors.
  components_.clear();
  if (handles_) handles_->Release(handleRef_);
}

GameObject* GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

std::string GameObject::Path() const {
  std::string p = "/" + name;
  for (const GameObject* o = parent_; o; o = o->parent_) p = "/" + o->name + p;
  return p;
}

GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* cur = this;
  size_t start = 0;
  // Empty segments and "." stay on the current object, so "B//C" and "B/C/" both reach C and an
  // empty path returns this object. The bound includes path.size() because a trailing slash leaves
  // start there.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view seg = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!seg.empty() && seg != ".") {
      const GameObject* next = nullptr;
      for (auto* c : cur->children_)
        if (c->name == seg && !c->pendingDestroy_) { next = c; break; }
      if (!next) return nullptr;
      cur = next;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return const_cast<GameObject*>(cur);
}

void GameObject::AttachChild(GameObject* child, int index) {
  // The caller must have detached the child first; a former parent's list is not touched here.
  child->parent_ = this;
  if (index < 0 || index >= static_cast<int>(children_.size())) children_.push_back(child);
  else children_.insert(children_.begin() + index, child);
}

void GameObject::DetachChild(GameObject* child) {
  std::erase(children_, child);
  child->parent_ = nullptr;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

// Works down the tree: a child is active only if its parent is and its own flag is set, so
// reactivating a parent leaves a child that was switched off as it was. The object is reported
// before its children.
void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  const bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  if (changed && inScene_ && scene_) scene_->OnActiveChanged(*this, now);
  for (auto* c : children_) c->UpdateActiveInHierarchy(now);
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const TypeInfo* info = TypeRegistry::Get().Find(typeName);
  if (!info || !info->addTo) return nullptr;
  return info->addTo(*this);
}

Component* GameObject::GetComponent(std::string_view typeName) const {
  for (const auto& c : components_)
    if (!c->destroyRequested_ && c->GetTypeInfo().IsA(typeName)) return c.get();
  return nullptr;
}

void GameObject::SendCollisionEnter(const Collision& collision) {
  // Checked once, before the loop; each component is then checked just before its turn, since an
  // earlier callback may have disabled or destroyed it.
  if (!activeInHierarchy_ || pendingDestroy_) return;
  // Index loop: a callback may add components.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->enabled_ && c->awoken_ && !c->destroyRequested_) c->OnCollisionEnter(collision);
  }
}

// This look-up and the two below need a running engine; Engine::Get aborts without one.
GameObject* GameObject::FindWithTag(std::string_view tag) { return Engine::Get().scene().FindWithTag(tag); }
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  return Engine::Get().scene().FindGameObjectsWithTag(tag);
}
GameObject* GameObject::Find(std::string_view nameOrPath) { return Engine::Get().scene().Find(nameOrPath); }

// Adds a constructed component, and wakes it when its object is live.
Component* AddComponentForType(GameObject& o, const TypeInfo&, std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Owner and handle are set before the scene hears of the component, because Awake may use both.
  raw->owner_ = &o;
  if (o.handles_) raw->handleRef_ = o.handles_->Acquire(raw);
  o.components_.push_back(std::move(c));
  // A component on a template gets a handle but is not registered or woken here.
  if (o.scene_ && !o.asset_) {
    o.scene_->RegisterComponent(raw);
    if (o.inScene_ && o.activeInHierarchy_) o.scene_->WakeComponent(raw);
  }
  return raw;
}

}  // namespace rb
