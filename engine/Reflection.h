#pragma once
// One registry of component types: their fields (name, type, default, editor help)
// and the operations callable by name. It serves the scene loader, template
// instantiation and cloning, tween callbacks by name and state-machine actions.
//
// A component type declares RB_COMPONENT(Type) in its body and a static
//   static void Reflect(TypeBuilder<Type>& t) { t.Field("speed", &Type::speed); t.Method("Go", &Type::Go); }
// and is registered once with TypeRegistry::Add<Type>() (see each module's Module.cpp).
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Handle.h"
#include "engine/JsonText.h"
#include "engine/Math.h"
#include "engine/Value.h"

namespace rb {

class Component;
class GameObject;
class Transform;
class Scene;
struct TypeInfo;

using Json = nlohmann::json;

// A problem with scene data: where (JSON path) and what is wrong.
class SceneDataError : public std::runtime_error {
 public:
  SceneDataError(std::string jsonPath, std::string reason)
      : std::runtime_error(jsonPath.empty() ? reason : jsonPath + ": " + reason),
        jsonPath_(std::move(jsonPath)), reason_(std::move(reason)) {}
  const std::string& jsonPath() const { return jsonPath_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string jsonPath_;
  std::string reason_;
};

// State of one load: the JSON path being read (for messages) and the reference
// fix-ups that run once every object of the batch exists.
class LoadContext {
 public:
  explicit LoadContext(Scene* scene) : scene_(scene) {}

  Scene* scene() const { return scene_; }
  std::string JsonPath() const;
  void Push(const std::string& key) { path_.push_back(key); }
  void Push(size_t index) { path_.push_back(std::to_string(index)); }
  void Pop() { path_.pop_back(); }

  // Root that relative references start from: a template instance's root object,
  // or null for the scene (relative paths then start at a top-level object).
  GameObject* documentRoot() const { return documentRoot_; }
  void SetDocumentRoot(GameObject* root) { documentRoot_ = root; }
  GameObject* instanceRoot() const { return instanceRoot_; }
  void SetInstanceRoot(GameObject* root) { instanceRoot_ = root; }

  // Resolves a reference string; null when nothing matches. Syntax:
  //   "/A/B"          absolute, from the scene's top-level objects
  //   "./A/B" or "."  from the nearest template instance root
  //   "A/B"           from the document root (template root, or the scene)
  //   "template:Name" a template loaded as a resource
  //   "&N"            the object with instance id N (used when cloning)
  GameObject* Resolve(const std::string& ref) const;

  // Runs `fix` after the whole batch is created; errors keep the path they were found at.
  void DeferReference(const std::string& ref, std::function<void(GameObject*)> fix);
  void RunFixups();

  // Instance-id references of a cloned tree map onto the copy.
  std::unordered_map<int, GameObject*> idRemap;
  // Objects being created by this load; absolute paths look here before the scene.
  const std::vector<GameObject*>* batch = nullptr;

 private:
  struct Fixup {
    std::string ref;
    std::string at;
    GameObject* documentRoot;
    GameObject* instanceRoot;
    std::function<void(GameObject*)> fix;
  };
  Scene* scene_;
  std::vector<std::string> path_;
  GameObject* documentRoot_ = nullptr;
  GameObject* instanceRoot_ = nullptr;
  std::vector<Fixup> fixups_;
};

// Writing fields back to data (for cloning): references inside the cloned tree
// become instance-id references that the clone remaps.
class SaveContext {
 public:
  std::function<std::string(const GameObject*)> refOf;
  std::string Ref(const GameObject* o) const;
};

const char* JsonTypeName(const Json& j);

// --- FieldTraits: how one C++ field type is read, written and exchanged as a Value.
template <class T, class Enable = void>
struct FieldTraits {
  // Fallback for plain structs and other types nlohmann-json knows.
  static std::string TypeName() { return "struct"; }
  static void Read(const Json& j, T& out, LoadContext& ctx) {
    try {
      out = j.get<T>();
    } catch (const std::exception& e) {
      throw SceneDataError(ctx.JsonPath(), std::string("wrong type: ") + e.what());
    }
  }
  static Json Write(const T& v, const SaveContext&) { return Json(v); }
  static bool ToValue(const T&, Value&) { return false; }
  static bool FromValue(const Value&, T&) { return false; }
};

[[noreturn]] void ThrowWrongType(const LoadContext& ctx, const char* expected, const Json& got);
// Empty when `j` is not a number or lies in [lo, hi]; otherwise the reason.
std::string OutsideLimit(const Json& j, double lo, double hi);

template <>
struct FieldTraits<bool> {
  static std::string TypeName() { return "bool"; }
  static void Read(const Json& j, bool& out, LoadContext& ctx) {
    if (!j.is_boolean()) ThrowWrongType(ctx, "boolean", j);
    out = j.get<bool>();
  }
  static Json Write(const bool& v, const SaveContext&) { return v; }
  static bool ToValue(const bool& v, Value& out) { out = Value(v); return true; }
  static bool FromValue(const Value& v, bool& out) { out = v.AsBool(); return true; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string TypeName() { return "int"; }
  static void Read(const Json& j, T& out, LoadContext& ctx) {
    if (!j.is_number() || (j.is_number_float() && j.get<double>() != std::floor(j.get<double>())))
      ThrowWrongType(ctx, "integer", j);
    if (std::string why = JsonToInteger(j, out); !why.empty()) throw SceneDataError(ctx.JsonPath(), why);
  }
  static Json Write(const T& v, const SaveContext&) { return v; }
  static bool ToValue(const T& v, Value& out) { out = Value(static_cast<int>(v)); return true; }
  static bool FromValue(const Value& v, T& out) { out = static_cast<T>(v.AsInt()); return true; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static std::string TypeName() { return "enum"; }
  static void Read(const Json& j, T& out, LoadContext& ctx) {
    if (!j.is_number_integer()) ThrowWrongType(ctx, "integer (enumeration value)", j);
    std::underlying_type_t<T> raw{};
    if (std::string why = JsonToInteger(j, raw); !why.empty()) throw SceneDataError(ctx.JsonPath(), why);
    out = static_cast<T>(raw);
  }
  static Json Write(const T& v, const SaveContext&) { return static_cast<long long>(v); }
  static bool ToValue(const T& v, Value& out) { out = Value(static_cast<int>(v)); return true; }
  static bool FromValue(const Value& v, T& out) { out = static_cast<T>(v.AsInt()); return true; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string TypeName() { return "float"; }
  static void Read(const Json& j, T& out, LoadContext& ctx) {
    if (j.is_string()) {
      // JSON has no infinity; allow it spelled out.
      const auto s = j.get<std::string>();
      if (s == "inf" || s == "Infinity" || s == "+inf") { out = std::numeric_limits<T>::infinity(); return; }
      if (s == "-inf" || s == "-Infinity") { out = -std::numeric_limits<T>::infinity(); return; }
    }
    if (!j.is_number()) ThrowWrongType(ctx, "number", j);
    if (std::string why = JsonToFloating(j, out); !why.empty()) throw SceneDataError(ctx.JsonPath(), why);
  }
  static Json Write(const T& v, const SaveContext&) {
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return v;
  }
  static bool ToValue(const T& v, Value& out) { out = Value(static_cast<float>(v)); return true; }
  static bool FromValue(const Value& v, T& out) { out = static_cast<T>(v.AsFloat()); return true; }
};

template <>
struct FieldTraits<std::string> {
  static std::string TypeName() { return "string"; }
  static void Read(const Json& j, std::string& out, LoadContext& ctx) {
    if (!j.is_string()) ThrowWrongType(ctx, "string", j);
    out = j.get<std::string>();
  }
  static Json Write(const std::string& v, const SaveContext&) { return v; }
  static bool ToValue(const std::string& v, Value& out) { out = Value(v); return true; }
  static bool FromValue(const Value& v, std::string& out) { out = v.AsString(); return true; }
};

template <>
struct FieldTraits<Vector2> {
  static std::string TypeName() { return "Vector2"; }
  static void Read(const Json& j, Vector2& out, LoadContext& ctx);
  static Json Write(const Vector2& v, const SaveContext&) { return Json::array({v.x, v.y}); }
  static bool ToValue(const Vector2& v, Value& out) { out = Value(v); return true; }
  static bool FromValue(const Value& v, Vector2& out) { out = v.AsVector2(); return true; }
};

template <>
struct FieldTraits<Vector3> {
  static std::string TypeName() { return "Vector3"; }
  static void Read(const Json& j, Vector3& out, LoadContext& ctx);
  static Json Write(const Vector3& v, const SaveContext&) { return Json::array({v.x, v.y, v.z}); }
  static bool ToValue(const Vector3& v, Value& out) { out = Value(v); return true; }
  static bool FromValue(const Value& v, Vector3& out) { out = v.AsVector3(); return true; }
};

// Rotations are written [x, y, z, w] (raw, never normalised), or {"euler": [x, y, z]} in degrees.
template <>
struct FieldTraits<Quaternion> {
  static std::string TypeName() { return "Quaternion"; }
  static void Read(const Json& j, Quaternion& out, LoadContext& ctx);
  static Json Write(const Quaternion& q, const SaveContext&) { return Json::array({q.x, q.y, q.z, q.w}); }
  static bool ToValue(const Quaternion& v, Value& out) { out = Value(v); return true; }
  static bool FromValue(const Value& v, Quaternion& out) { out = v.AsQuaternion(); return true; }
};

// References to objects and components are written as reference strings (see LoadContext::Resolve).
GameObject* OwnerOf(const Component* c);
Transform* TransformOf(GameObject* o);
GameObject* OwnerOf(const Transform* t);

template <>
struct FieldTraits<GameObject*> {
  static std::string TypeName() { return "GameObject"; }
  static void Read(const Json& j, GameObject*& out, LoadContext& ctx) {
    if (j.is_null()) { out = nullptr; return; }
    if (!j.is_string()) ThrowWrongType(ctx, "object reference (string path) or null", j);
    ctx.DeferReference(j.get<std::string>(), [&out](GameObject* o) { out = o; });
  }
  static Json Write(GameObject* const& v, const SaveContext& s) { return v ? Json(s.Ref(v)) : Json(); }
  static bool ToValue(GameObject* const& v, Value& out) { out = Value(v); return true; }
  static bool FromValue(const Value& v, GameObject*& out) { out = v.AsObject(); return true; }
};

template <>
struct FieldTraits<Transform*> {
  static std::string TypeName() { return "Transform"; }
  static void Read(const Json& j, Transform*& out, LoadContext& ctx) {
    if (j.is_null()) { out = nullptr; return; }
    if (!j.is_string()) ThrowWrongType(ctx, "object reference (string path) or null", j);
    ctx.DeferReference(j.get<std::string>(), [&out](GameObject* o) { out = TransformOf(o); });
  }
  static Json Write(Transform* const& v, const SaveContext& s) { return v ? Json(s.Ref(OwnerOf(v))) : Json(); }
  static bool ToValue(Transform* const& v, Value& out) { out = Value(v ? OwnerOf(v) : nullptr); return true; }
  static bool FromValue(const Value& v, Transform*& out) { out = v.AsObject() ? TransformOf(v.AsObject()) : nullptr; return true; }
};

// Any pointer to a component type: the referenced object must carry such a component.
template <class T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string TypeName() { return T::kTypeName; }
  static void Read(const Json& j, T*& out, LoadContext& ctx);
  static Json Write(T* const& v, const SaveContext& s) { return v ? Json(s.Ref(OwnerOf(v))) : Json(); }
  static bool ToValue(T* const& v, Value& out) { out = Value(v ? OwnerOf(v) : nullptr); return true; }
  static bool FromValue(const Value& v, T*& out);
};

// What a reference string names, as the field's type: the object itself, its
// transform, or its component of the type (null when it has none).
template <class T, class Enable = void>
struct ReferenceTarget;
template <>
struct ReferenceTarget<GameObject> {
  static GameObject* Of(GameObject* o) { return o; }
};
template <>
struct ReferenceTarget<Transform> {
  static Transform* Of(GameObject* o) { return o ? TransformOf(o) : nullptr; }
};
template <class T>
struct ReferenceTarget<T, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static T* Of(GameObject* o);  // defined with GameObject
};
inline GameObject* OwnerOf(GameObject* o) { return o; }

// A handle field (see Handle.h) reads and writes the same reference strings as a
// pointer field; what it names is resolved once the whole batch exists.
template <class T>
struct FieldTraits<Handle<T>> {
  static std::string TypeName() {
    if constexpr (std::is_same_v<T, GameObject>) return "GameObject";
    else if constexpr (std::is_same_v<T, Transform>) return "Transform";
    else return T::kTypeName;
  }
  static void Read(const Json& j, Handle<T>& out, LoadContext& ctx) {
    if (j.is_null()) { out = nullptr; return; }
    if (!j.is_string()) ThrowWrongType(ctx, "object reference (string path) or null", j);
    const std::string ref = j.get<std::string>();
    const std::string at = ctx.JsonPath();
    ctx.DeferReference(ref, [&out, ref, at](GameObject* o) {
      T* target = ReferenceTarget<T>::Of(o);
      if constexpr (!std::is_same_v<T, GameObject> && !std::is_same_v<T, Transform>)
        if (!target) throw SceneDataError(at, "dangling reference: '" + ref + "' has no " + T::kTypeName);
      out = target;
    });
  }
  static Json Write(const Handle<T>& v, const SaveContext& s) {
    T* p = v.Get();
    return p ? Json(s.Ref(OwnerOf(p))) : Json();
  }
  static bool ToValue(const Handle<T>& v, Value& out) {
    T* p = v.Get();
    out = Value(p ? OwnerOf(p) : nullptr);
    return true;
  }
  static bool FromValue(const Value& v, Handle<T>& out) {
    out = ReferenceTarget<T>::Of(v.AsObject());
    return true;
  }
};

template <class E>
struct FieldTraits<std::vector<E>> {
  static std::string TypeName() { return "array<" + FieldTraits<E>::TypeName() + ">"; }
  static void Read(const Json& j, std::vector<E>& out, LoadContext& ctx) {
    if (!j.is_array()) ThrowWrongType(ctx, "array", j);
    out.clear();
    out.resize(j.size());  // sized first: deferred references keep element addresses
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.Push(i);
      FieldTraits<E>::Read(j[i], out[i], ctx);
      ctx.Pop();
    }
  }
  static Json Write(const std::vector<E>& v, const SaveContext& s) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(FieldTraits<E>::Write(e, s));
    return a;
  }
  static bool ToValue(const std::vector<E>&, Value&) { return false; }
  static bool FromValue(const Value&, std::vector<E>&) { return false; }
};

// --- Type descriptions.
struct FieldInfo {
  std::string name;
  std::string typeName;
  std::string help;    // editor tooltip text
  std::string header;  // editor heading shown above the field
  Json defaultValue;   // the value a freshly created component has
  std::function<void(Component&, const Json&, LoadContext&)> read;
  std::function<Json(const Component&, const SaveContext&)> write;
  std::function<bool(const Component&, Value&)> get;
  std::function<bool(Component&, const Value&)> set;
};

struct MethodInfo {
  enum class Arg { None, Bool, Int, Float, String, Object };
  std::string name;
  Arg arg = Arg::None;
  std::function<void(Component&, const Value&)> invoke;
};

struct TypeInfo {
  std::string name;
  std::string category;                // editor category (for state-machine actions, menus)
  std::string help;                    // editor help text of the type
  std::vector<std::string> baseNames;  // registered base types, nearest first
  std::function<Component*(GameObject&)> addTo;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::map<std::string, std::string> notes;  // other editor data (headings, labels)
  // Optional check of a whole component once the loader has read its fields
  // (rules that span fields); throws SceneDataError.
  std::function<void(const Component&, LoadContext&)> validate;
  // Optional check run once every reference of the loaded document is resolved
  // (rules about the objects a component refers to: table sizes, components the
  // referenced objects must carry). Throws SceneDataError with a JSON path
  // relative to the component, e.g. "PlayerParts/3".
  std::function<void(const Component&, LoadContext&)> validateLinked;

  const FieldInfo* FindField(std::string_view fieldName) const;
  const MethodInfo* FindMethod(std::string_view methodName) const;
  bool IsA(std::string_view typeName) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();

  const TypeInfo* Find(std::string_view name) const;
  std::vector<const TypeInfo*> All() const;

  template <class T>
  static const TypeInfo& Of();
  template <class T>
  static void Add() { (void)Of<T>(); }

  // Used by Of<T>(); adds a described type, replacing none.
  const TypeInfo& Insert(std::unique_ptr<TypeInfo> info);

 private:
  // Types are added at start-up but may be looked up from engines on any thread.
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class C, class M>
  TypeBuilder& Field(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "field must belong to the type or a base");
    FieldInfo f;
    f.name = name;
    f.typeName = FieldTraits<M>::TypeName();
    f.read = [member](Component& c, const Json& j, LoadContext& ctx) {
      FieldTraits<M>::Read(j, static_cast<C&>(static_cast<T&>(c)).*member, ctx);
    };
    f.write = [member](const Component& c, const SaveContext& s) {
      return FieldTraits<M>::Write(static_cast<const C&>(static_cast<const T&>(c)).*member, s);
    };
    f.get = [member](const Component& c, Value& out) {
      return FieldTraits<M>::ToValue(static_cast<const C&>(static_cast<const T&>(c)).*member, out);
    };
    f.set = [member](Component& c, const Value& v) {
      return FieldTraits<M>::FromValue(v, static_cast<C&>(static_cast<T&>(c)).*member);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A read-only or read-write value computed by the component (readable by name).
  template <class G>
  TypeBuilder& Property(const char* name, G getter) {
    FieldInfo f;
    f.name = name;
    f.typeName = "property";
    f.get = [getter](const Component& c, Value& out) { out = Value(getter(static_cast<const T&>(c))); return true; };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class C, class R>
  TypeBuilder& Method(const char* name, R (C::*fn)()) {
    MethodInfo m;
    m.name = name;
    m.invoke = [fn](Component& c, const Value&) { (static_cast<C&>(static_cast<T&>(c)).*fn)(); };
    info_.methods.push_back(std::move(m));
    return *this;
  }

  template <class C, class R, class A>
  TypeBuilder& Method(const char* name, R (C::*fn)(A)) {
    using Arg = std::remove_cvref_t<A>;
    MethodInfo m;
    m.name = name;
    if constexpr (std::is_same_v<Arg, bool>) m.arg = MethodInfo::Arg::Bool;
    else if constexpr (std::is_integral_v<Arg> || std::is_enum_v<Arg>) m.arg = MethodInfo::Arg::Int;
    else if constexpr (std::is_floating_point_v<Arg>) m.arg = MethodInfo::Arg::Float;
    else if constexpr (std::is_same_v<Arg, std::string>) m.arg = MethodInfo::Arg::String;
    else if constexpr (std::is_same_v<Arg, GameObject*>) m.arg = MethodInfo::Arg::Object;
    else static_assert(sizeof(Arg) == 0, "operations by name take no argument or one bool/int/float/string/object");
    m.invoke = [fn](Component& c, const Value& v) {
      C& self = static_cast<C&>(static_cast<T&>(c));
      if constexpr (std::is_same_v<Arg, bool>) (self.*fn)(v.AsBool());
      else if constexpr (std::is_enum_v<Arg>) (self.*fn)(static_cast<Arg>(v.AsInt()));
      else if constexpr (std::is_integral_v<Arg>) (self.*fn)(static_cast<Arg>(v.AsInt()));
      else if constexpr (std::is_floating_point_v<Arg>) (self.*fn)(static_cast<Arg>(v.AsFloat()));
      else if constexpr (std::is_same_v<Arg, std::string>) (self.*fn)(v.AsString());
      else (self.*fn)(v.AsObject());
    };
    info_.methods.push_back(std::move(m));
    return *this;
  }

  // Takes over the fields and operations of a registered base type.
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo& base = TypeRegistry::Of<B>();
    info_.baseNames.push_back(base.name);
    for (const auto& n : base.baseNames) info_.baseNames.push_back(n);
    for (const auto& f : base.fields) info_.fields.push_back(f);
    for (const auto& m : base.methods) info_.methods.push_back(m);
    return *this;
  }

  TypeBuilder& Help(const char* text) {
    if (!info_.fields.empty()) info_.fields.back().help = text;
    return *this;
  }
  // Refuses, at load, a value of the last field outside [lo, hi]: for counts that
  // would make the game build or loop absurdly often, and the hard limits the game sets.
  TypeBuilder& Limit(double lo, double hi) {
    if (info_.fields.empty()) return *this;
    FieldInfo& f = info_.fields.back();
    f.read = [read = f.read, lo, hi](Component& c, const Json& j, LoadContext& ctx) {
      read(c, j, ctx);  // first, so a value outside the type gets that message
      if (std::string why = OutsideLimit(j, lo, hi); !why.empty()) throw SceneDataError(ctx.JsonPath(), why);
    };
    return *this;
  }
  TypeBuilder& Header(const char* text) {
    if (!info_.fields.empty()) info_.fields.back().header = text;
    return *this;
  }
  TypeBuilder& Category(const char* text) { info_.category = text; return *this; }
  TypeBuilder& TypeHelp(const char* text) { info_.help = text; return *this; }
  TypeBuilder& Note(const char* key, const char* text) { info_.notes[key] = text; return *this; }
  template <class F>
  TypeBuilder& Validate(F check) {
    info_.validate = [check](const Component& c, LoadContext& ctx) { check(static_cast<const T&>(c), ctx); };
    return *this;
  }

  template <class F>
  TypeBuilder& ValidateLinked(F check) {
    info_.validateLinked = [check](const Component& c, LoadContext& ctx) { check(static_cast<const T&>(c), ctx); };
    return *this;
  }

  TypeInfo& info() { return info_; }

 private:
  TypeInfo& info_;
};

template <class T>
concept Reflectable = requires(TypeBuilder<T>& b) { T::Reflect(b); };

void FillDefaults(TypeInfo& info, const Component& fresh);
Component* AddComponentForType(GameObject& o, const TypeInfo& info, std::unique_ptr<Component> c);

template <class T>
const TypeInfo& TypeRegistry::Of() {
  static const TypeInfo* cached = [] {
    auto info = std::make_unique<TypeInfo>();
    info->name = T::kTypeName;
    if constexpr (!std::is_abstract_v<T>) {
      info->addTo = [](GameObject& o) -> Component* {
        return AddComponentForType(o, TypeRegistry::Of<T>(), std::make_unique<T>());
      };
    }
    TypeBuilder<T> builder(*info);
    if constexpr (Reflectable<T>) T::Reflect(builder);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      T fresh;
      FillDefaults(*info, fresh);
    }
    return &Get().Insert(std::move(info));
  }();
  return *cached;
}

// Declares a component's registered name and its type description.
#define RB_COMPONENT(Type)                                                               \
 public:                                                                                 \
  static constexpr const char* kTypeName = #Type;                                        \
  const ::rb::TypeInfo& GetTypeInfo() const override { return ::rb::TypeRegistry::Of<Type>(); } \
                                                                                         \
 private:

// By-name access used by state machines and tweens.
bool GetFieldValue(const Component& c, std::string_view field, Value& out);
bool SetFieldValue(Component& c, std::string_view field, const Value& v);
bool InvokeMethod(Component& c, std::string_view method, const Value& arg = Value());

}  // namespace rb
