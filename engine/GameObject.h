#pragma once
// Scene objects, their transforms and the component base class.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/Routine.h"

namespace rb {

class Component;
class GameObject;
class Scene;
struct Collision;

// Position, rotation and scale relative to the parent (or the world at the root).
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject* gameObject() const { return &owner_; }
  Transform* parent() const;

  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
  void SetLocalRotation(const Quaternion& q) { localRotation_ = q; }
  void SetLocalScale(const Vector3& s) { localScale_ = s; }
  void SetLocalEulerAngles(const Vector3& deg) { localRotation_ = Euler(deg); }
  Vector3 localEulerAngles() const { return ToEulerDegrees(localRotation_); }

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  Vector3 eulerAngles() const { return ToEulerDegrees(rotation()); }
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& q);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  void SetEulerAngles(const Vector3& deg) { SetRotation(Euler(deg)); }

  Vector3 forward() const { return rotation() * kVectorForward; }
  Vector3 up() const { return rotation() * kVectorUp; }
  Vector3 right() const { return rotation() * kVectorRight; }

  // Turns the object so its forward points at `target` (world point).
  void LookAt(const Vector3& target, const Vector3& worldUp = kVectorUp);
  void LookAt(const Transform& target, const Vector3& worldUp = kVectorUp) { LookAt(target.position(), worldUp); }
  // Rotates by Euler degrees about the object's own axes (or the world's).
  void Rotate(const Vector3& eulerDeg, bool worldSpace = false);
  void Translate(const Vector3& delta, bool worldSpace = true);

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const { return Inverse(rotation()) * world; }

  // Re-parents; keeps the world pose unless worldPositionStays is false.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  size_t childCount() const;
  Transform* GetChild(size_t index) const;
  Transform* Find(std::string_view path) const;
  Transform* root() const;
  int GetSiblingIndex() const;
  // Moves the object to `index` among its siblings (clamped to the list); no effect at the root.
  void SetSiblingIndex(int index);

 private:
  GameObject& owner_;
  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_ = IdentityQuat();
  Vector3 localScale_{1, 1, 1};
};

// Base of every component. Callbacks are called by the engine (see Engine.h for the order).
class Component {
 public:
  static constexpr const char* kTypeName = "Component";
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual const TypeInfo& GetTypeInfo() const = 0;

  GameObject* gameObject() const { return owner_; }
  // This component's slot (empty until it is added to an object).
  const HandleRef& handleRef() const { return handleRef_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  // Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;
  // Destroy() was called on it (it goes at the end of the frame; lookups skip it).
  bool destroyRequested() const { return destroyRequested_; }

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInParent() const;
  template <class T> T* GetComponentInChildren() const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Timed routines: run at once until their first wait, then resumed by the engine.
  // They end without running on when the object is deactivated or destroyed.
  void StartCoroutine(Routine routine);
  void StopAllCoroutines();

  // --- Engine callbacks.
  virtual void Awake() {}                      // created (first time active)
  virtual void OnEnable() {}
  virtual void Start() {}                      // once, before the first Update/FixedUpdate
  virtual void Update() {}                     // every rendered frame
  virtual void FixedUpdate() {}                // every fixed physics step
  virtual void LateUpdate() {}                 // after all updates of the frame
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnPointerDown() {}              // pointer pressed on the object
  virtual void OnApplicationFocus(bool) {}

 private:
  friend class GameObject;
  friend class Scene;
  friend Component* AddComponentForType(GameObject&, const TypeInfo&, std::unique_ptr<Component>);
  GameObject* owner_ = nullptr;
  HandleRef handleRef_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  bool destroyRequested_ = false;
};

class GameObject {
 public:
  GameObject(Scene* scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";

  int instanceId() const { return id_; }
  const HandleRef& handleRef() const { return handleRef_; }
  Scene* scene() const { return scene_; }
  bool isAsset() const { return asset_; }  // a loaded template, not part of the scene
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  bool CompareTag(std::string_view t) const { return tag == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* root();
  std::string Path() const;  // "/A/B/C"
  GameObject* FindChild(std::string_view path) const;  // "B/C" below this object

  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  Component* AddComponent(std::string_view typeName);  // by registered name; null if unknown
  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> T* GetComponentInParent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  Component* GetComponent(std::string_view typeName) const;  // registered name or a base's
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Delivered by the physics layer to every enabled component.
  void SendCollisionEnter(const Collision& collision);

  // Static look-ups in the current scene (creation order).
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  static GameObject* Find(std::string_view nameOrPath);

  bool pendingDestroy() const { return pendingDestroy_; }
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

  // Source data when this object is a loaded template root (instantiated from it).
  const Json* templateData() const { return templateData_.get(); }

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  friend class SceneLoader;
  friend class SceneBuilder;
  friend Component* AddComponentForType(GameObject&, const TypeInfo&, std::unique_ptr<Component>);
  void UpdateActiveInHierarchy(bool parentActive);
  void AttachChild(GameObject* child, int index = -1);
  void DetachChild(GameObject* child);

  Scene* scene_;
  HandleTable* handles_;  // the engine's, kept here: template assets outlive the scene
  HandleRef handleRef_;
  int id_;
  Transform transform_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  bool dontDestroyOnLoad_ = false;
  bool asset_ = false;
  bool inScene_ = false;  // lifecycle running (Awake delivered etc.)
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<const Json> templateData_;
};

// --- Handles to scene types.

template <>
struct HandleTraits<GameObject> {
  static HandleRef RefOf(const GameObject* o) { return o->handleRef(); }
  static GameObject* From(void* slot) { return static_cast<GameObject*>(slot); }
};

// A transform lives exactly as long as its object, so it shares the object's slot.
template <>
struct HandleTraits<Transform> {
  static HandleRef RefOf(const Transform* t) { return t->gameObject()->handleRef(); }
  static Transform* From(void* slot) { return slot ? &static_cast<GameObject*>(slot)->transform() : nullptr; }
};

template <class T>
struct HandleTraits<T, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static HandleRef RefOf(const T* c) { return c->handleRef(); }
  static T* From(void* slot) { return slot ? static_cast<T*>(static_cast<Component*>(slot)) : nullptr; }
};

template <class T>
T* ReferenceTarget<T, std::enable_if_t<std::is_base_of_v<Component, T>>>::Of(GameObject* o) {
  return o ? o->GetComponent<T>() : nullptr;
}

// --- Template definitions.

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  return static_cast<T*>(AddComponentForType(*this, TypeRegistry::Of<T>(), std::move(c)));
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (!c->destroyRequested_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (!c->destroyRequested_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto* c : children_)
    if (auto* t = c->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (auto* t : GetComponents<T>()) out.push_back(t);
  for (auto* c : children_)
    for (auto* t : c->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }
template <class T> T* Component::GetComponentInChildren() const { return owner_->GetComponentInChildren<T>(); }
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return owner_->GetComponentsInChildren<T>(includeInactive);
}

template <class T>
void FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>>::Read(const Json& j, T*& out, LoadContext& ctx) {
  if (j.is_null()) { out = nullptr; return; }
  if (!j.is_string()) ThrowWrongType(ctx, "component reference (string path) or null", j);
  const std::string ref = j.get<std::string>();
  const std::string at = ctx.JsonPath();
  ctx.DeferReference(ref, [&out, ref, at](GameObject* o) {
    T* c = o->GetComponent<T>();
    if (!c) throw SceneDataError(at, "dangling reference: '" + ref + "' has no " + T::kTypeName);
    out = c;
  });
}

template <class T>
bool FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>>::FromValue(const Value& v, T*& out) {
  GameObject* o = v.AsObject();
  out = o ? o->GetComponent<T>() : nullptr;
  return true;
}

}  // namespace rb
