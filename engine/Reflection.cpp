/*
 * Turns reference strings into objects, reads JSON into vectors and rotations, and keeps the
 * registry of component types. References met during loading are queued by DeferReference and
 * resolved by RunFixups, each under the roots that were current when it was queued. Failures are
 * thrown as SceneDataError with the JSON path of the offending value. Field and method access by
 * name goes through the component's TypeInfo and reports a missing member by returning false.
 */
#include "engine/Reflection.h"

#include <climits>
#include <iomanip>
#include <sstream>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"

namespace rb {

// Segments "objects" and "3" give "/objects/3"; an empty path gives "/".
std::string LoadContext::JsonPath() const {
  std::string p;
  for (const auto& s : path_) p += "/" + s;
  return p.empty() ? "/" : p;
}

// Splits "Car/Wheel" into the root name "Car" and the rest "Wheel", which FindChild looks up below
// that root. If a root lacks the child, the search goes on, so several roots may share a name.
// Objects with a parent or awaiting destruction are passed over, as are assets when bornOnly is
// set.
static GameObject* FindRootPath(const std::vector<GameObject*>& candidates, std::string_view p, bool bornOnly) {
  const size_t slash = p.find('/');
  const std::string_view first = p.substr(0, slash);
  for (auto* o : candidates) {
    if (o->parent() || o->pendingDestroy() || o->name != first) continue;
    if (bornOnly && o->isAsset()) continue;
    if (slash == std::string_view::npos) return o;
    if (GameObject* f = o->FindChild(p.substr(slash + 1))) return f;
  }
  return nullptr;
}

// The prefix picks the form: "template:" loads a template, "&12" is an id, "." or "./Wheel" starts
// at the current root, and anything else is a path of names. Returns null when nothing matches.
GameObject* LoadContext::Resolve(const std::string& ref) const {
  if (ref.rfind("template:", 0) == 0) {
    Engine* e = Engine::Current();
    return e ? SceneLoader::LoadTemplate(*e, ref.substr(9)) : nullptr;
  }
  if (!ref.empty() && ref[0] == '&') {
    const int id = std::atoi(ref.c_str() + 1);
    // The remap table takes precedence over the scene's own ids.
    if (auto it = idRemap.find(id); it != idRemap.end()) return it->second;
    return scene_ ? scene_->FindById(id) : nullptr;
  }
  if (ref == "." || ref.rfind("./", 0) == 0) {
    // Inside an instance, "." means the instance root; otherwise it means the document root.
    GameObject* base = instanceRoot_ ? instanceRoot_ : documentRoot_;
    if (!base) return nullptr;
    return ref == "." ? base : base->FindChild(std::string_view(ref).substr(2));
  }
  std::string_view p = ref;
  const bool absolute = !p.empty() && p[0] == '/';
  if (absolute) p.remove_prefix(1);
  // With a document root, a relative path is searched only below it and does not fall back to the
  // scene. A leading "/" skips this step.
  if (!absolute && documentRoot_) return documentRoot_->FindChild(p);
  // The batch is searched before the scene, so its objects win when names are equal.
  if (batch)
    if (GameObject* o = FindRootPath(*batch, p, true)) return o;
  return scene_ ? FindRootPath(scene_->objects(), p, true) : nullptr;
}

void LoadContext::DeferReference(const std::string& ref, std::function<void(GameObject*)> fix) {
  // The path and both roots are stored now because they may have changed by the time the fixup
  // runs.
  fixups_.push_back(Fixup{ref, JsonPath(), documentRoot_, instanceRoot_, std::move(fix)});
}

void LoadContext::RunFixups() {
  GameObject* savedDoc = documentRoot_;
  GameObject* savedInst = instanceRoot_;
  // The size is read again on each pass, so fixups queued while this loop runs are handled too.
  // The entry is copied because such an addition may reallocate the vector.
  for (size_t i = 0; i < fixups_.size(); ++i) {
    Fixup f = fixups_[i];
    documentRoot_ = f.documentRoot;
    instanceRoot_ = f.instanceRoot;
    GameObject* o = Resolve(f.ref);
    if (!o) {
      // Restores the roots before throwing, so the context does not keep those of the failed
      // fixup.
      documentRoot_ = savedDoc;
      instanceRoot_ = savedInst;
      throw SceneDataError(f.at, "dangling reference '" + f.ref + "'");
    }
    f.fix(o);
  }
  fixups_.clear();
  documentRoot_ = savedDoc;
  instanceRoot_ = savedInst;
}

std::string SaveContext::Ref(const GameObject* o) const {
  // An installed refOf replaces the default path form and also receives null objects.
  if (refOf) return refOf(o);
  return o ? o->Path() : std::string();
}

const char* JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "number";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "value";
  }
}

// An empty result means there is no complaint. Values that are not numbers also give one, which
// leaves them to the type check.
std::string OutsideLimit(const Json& j, double lo, double hi) {
  if (!j.is_number()) return {};
  const double v = j.get<double>();
  if (v >= lo && v <= hi) return {};
  auto text = [](double d) {
    std::ostringstream os;
    // Fifteen digits print a limit such as 2147483647 in full; the default of six would give
    // 2.14748e+09.
    os << std::setprecision(15) << d;
    return os.str();
  };
  if (v > hi) return "value " + j.dump() + " is above the limit of " + text(hi);
  return "value " + j.dump() + " is below the limit of " + text(lo);
}

void ThrowWrongType(const LoadContext& ctx, const char* expected, const Json& got) {
  throw SceneDataError(ctx.JsonPath(), std::string("wrong type: expected ") + expected + ", got " + JsonTypeName(got));
}

// Fills out only from an array of exactly n numbers. A wrong shape or element type is reported at
// the array itself.
static void ReadFloats(const Json& j, float* out, size_t n, LoadContext& ctx, const char* what) {
  if (!j.is_array() || j.size() != n) ThrowWrongType(ctx, what, j);
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) ThrowWrongType(ctx, what, j);
    if (std::string why = JsonToFloating(j[i], out[i]); !why.empty()) {
      // Adds the index to the path, so a bad y in a vector is reported at ".../1".
      ctx.Push(i);
      throw SceneDataError(ctx.JsonPath(), why);
    }
  }
}

void FieldTraits<Vector2>::Read(const Json& j, Vector2& out, LoadContext& ctx) {
  float v[2];
  ReadFloats(j, v, 2, ctx, "[x, y]");
  out = {v[0], v[1]};
}

void FieldTraits<Vector3>::Read(const Json& j, Vector3& out, LoadContext& ctx) {
  float v[3];
  ReadFloats(j, v, 3, ctx, "[x, y, z]");
  out = {v[0], v[1], v[2]};
}

void FieldTraits<Quaternion>::Read(const Json& j, Quaternion& out, LoadContext& ctx) {
  // The object must hold "euler" and nothing else; with further keys it falls through to the array
  // reader and is rejected as a wrong type.
  if (j.is_object() && j.size() == 1 && j.contains("euler")) {
    float v[3];
    ctx.Push("euler");
    ReadFloats(j["euler"], v, 3, ctx, "[x, y, z] degrees");
    ctx.Pop();
    out = Euler(v[0], v[1], v[2]);
    return;
  }
  float v[4];
  ReadFloats(j, v, 4, ctx, "[x, y, z, w] or {\"euler\": [x, y, z]}");
  out = Quat(v[0], v[1], v[2], v[3]);
}

GameObject* OwnerOf(const Component* c) { return c ? c->gameObject() : nullptr; }
Transform* TransformOf(GameObject* o) { return o ? &o->transform() : nullptr; }
GameObject* OwnerOf(const Transform* t) { return t ? t->gameObject() : nullptr; }

// Returns a pointer into the fields vector, so it is valid only while that vector is not modified.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
  for (const auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

// Looks only at this type's own list without following the bases, so a distant ancestor counts
// only if baseNames contains it.
bool TypeInfo::IsA(std::string_view n) const {
  if (name == n) return true;
  for (const auto& b : baseNames)
    if (b == n) return true;
  return false;
}

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry r;
  return r;
}

const TypeInfo* TypeRegistry::Find(std::string_view n) const {
  // Guards the map lookup only. The result stays usable after the lock is released because Insert
  // never replaces a registered TypeInfo.
  std::shared_lock lock(mutex_);
  auto it = types_.find(n);
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::shared_lock lock(mutex_);
  std::vector<const TypeInfo*> out;
  for (const auto& [k, v] : types_) out.push_back(v.get());
  return out;
}

const TypeInfo& TypeRegistry::Insert(std::unique_ptr<TypeInfo> info) {
  std::unique_lock lock(mutex_);
  // Reserves the slot with a null pointer first, so info is still intact when the name turns out
  // to be taken.
  auto [it, inserted] = types_.emplace(info->name, nullptr);
  if (!inserted && it->second) {
    Log::Error("component type '" + info->name + "' registered twice; keeping the first");
    static std::vector<std::unique_ptr<TypeInfo>> orphans;  // stays valid for its caller
    orphans.push_back(std::move(info));
    return *orphans.back();
  }
  it->second = std::move(info);
  return *it->second;
}

// Records as defaults what a newly built component writes for its fields; fields without a writer
// are skipped.
void FillDefaults(TypeInfo& info, const Component& fresh) {
  SaveContext save;
  // References are written as empty strings, so no object path gets into the defaults.
  save.refOf = [](const GameObject*) { return std::string(); };
  for (auto& f : info.fields)
    if (f.write) f.defaultValue = f.write(fresh, save);
}

bool GetFieldValue(const Component& c, std::string_view field, Value& out) {
  const FieldInfo* f = c.GetTypeInfo().FindField(field);
  // False when the field is unknown, has no getter, or the getter itself refuses.
  return f && f->get && f->get(c, out);
}

bool SetFieldValue(Component& c, std::string_view field, const Value& v) {
  const FieldInfo* f = c.GetTypeInfo().FindField(field);
  return f && f->set && f->set(c, v);
}

// True means that the method was found and called; it says nothing about what the call achieved.
bool InvokeMethod(Component& c, std::string_view method, const Value& arg) {
  const MethodInfo* m = c.GetTypeInfo().FindMethod(method);
  if (!m) return false;
  m->invoke(c, arg);
  return true;
}

}  // namespace rb
