/*
 * Loads gesture files on demand, shares their definitions through a cache held per engine, and
 * reads and writes scene fields that refer to them. Reading goes from a reference to the shared
 * definition; writing goes back from the pointer to the reference, or writes the gesture inline
 * when the cache does not know it. Loader errors are rethrown as SceneDataError with the JSON path
 * of the field.
 */
#include "gestures/GestureAssets.h"

#include <filesystem>

#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "gestures/GestureDefinitionLoader.h"

namespace Nubbly {

namespace {

// The keys of references are raw pointers kept alive by files, so both maps must be cleared
// together.
struct Cache {
  std::map<std::string, std::vector<GestureDefinitionRef>> files;
  std::map<const JoystickGestureDefinition*, std::string> references;
};

// Gesture files are loaded once per engine, like templates.
Cache& TheCache() { return EngineContext::Current().Get<Cache>(); }

}  // namespace

// Normalising gives \"a/../moves.json\" and \"moves.json\" one cache key. It works on the text
// alone and does not look at the disk.
std::string GestureAssets::Resolve(const std::string& file) {
  std::filesystem::path p(file);
  if (p.is_relative()) {
    const Engine* engine = Engine::Current();
    const std::string base = engine && !engine->assetDir().empty() ? engine->assetDir() : RAGBRAWL_ASSET_DIR;
    p = std::filesystem::path(base) / p;
  }
  return p.lexically_normal().string();
}

// The returned reference stays valid until Clear, since adding to a std::map does not move its
// other entries.
const std::vector<GestureDefinitionRef>& GestureAssets::File(const std::string& file) {
  Cache& cache = TheCache();
  const std::string path = Resolve(file);
  auto it = cache.files.find(path);
  if (it != cache.files.end()) return it->second;
  // Loading comes before any change to the cache, so a throw leaves no half-entered file.
  auto definitions = LoadGestureDefinitions(path);
  // The reference keeps the caller's spelling of the file, not the resolved path; the first
  // spelling to load the file wins.
  for (const auto& d : definitions) cache.references[d.get()] = file + "#" + d->gestureName;
  return cache.files.emplace(path, std::move(definitions)).first->second;
}

GestureDefinitionRef GestureAssets::Find(const std::string& reference) {
  // The last '#' splits the text, so a file name may contain one but a gesture name may not:
  // \"a#b.json#Kick\" gives \"a#b.json\" and \"Kick\".
  const auto hash = reference.rfind('#');
  if (hash == std::string::npos || hash == 0 || hash + 1 == reference.size()) {
    throw GestureFileError("\"" + reference + "\": expected \"file#gesture name\"");
  }
  const std::string file = reference.substr(0, hash);
  const std::string name = reference.substr(hash + 1);
  for (const auto& d : File(file)) {
    // If a name occurs twice in a file, the first entry is returned.
    if (d->gestureName == name) return d;
  }
  throw GestureFileError(Resolve(file) + ": no gesture named \"" + name + "\"");
}

std::string GestureAssets::ReferenceOf(const JoystickGestureDefinition* definition) {
  const Cache& cache = TheCache();
  auto it = cache.references.find(definition);
  return it == cache.references.end() ? std::string() : it->second;
}

// Definitions still held elsewhere live on, but ReferenceOf no longer knows them.
void GestureAssets::Clear() {
  TheCache().files.clear();
  TheCache().references.clear();
}

}  // namespace Nubbly

void rb::FieldTraits<Nubbly::GestureDefinitionRef>::Read(const Json& j, Nubbly::GestureDefinitionRef& out,
                                                     LoadContext& ctx) {
  if (j.is_null()) {
    out.reset();
    return;
  }
  try {
    if (j.is_string()) {
      out = Nubbly::GestureAssets::Find(j.get<std::string>());
      return;
    }
    if (j.is_object()) {
      const Engine* engine = Engine::Current();
      const std::string base = engine && !engine->assetDir().empty() ? engine->assetDir() : RAGBRAWL_ASSET_DIR;
      // The parser takes only arrays, so the object is wrapped in one; one entry yields one
      // definition, which makes front() valid. Relative texture paths start from the asset
      // directory here, not from a gesture file's folder.
      auto defs = Nubbly::ParseGestureDefinitions(Json::array({j}).dump(), "inline gesture", base);
      out = defs.front();
      return;
    }
  } catch (const Nubbly::GestureFileError& e) {
    throw SceneDataError(ctx.JsonPath(), e.what());
  }
  ThrowWrongType(ctx, "gesture reference \"file#name\", gesture object or null", j);
}

Json rb::FieldTraits<Nubbly::GestureDefinitionRef>::Write(const Nubbly::GestureDefinitionRef& v, const SaveContext&) {
  if (!v) return Json();
  const std::string ref = Nubbly::GestureAssets::ReferenceOf(v.get());
  if (!ref.empty()) return ref;
  Json path = Json::array();
  // Points go out as number pairs even if they were read as node names.
  for (const Vector2& p : v->gesturePath) path.push_back(Json::array({p.x, p.y}));
  return Json{{"gestureName", v->gestureName}, {"gestureGroup", v->gestureGroup}, {"gesturePath", path}};
}

void rb::FieldTraits<std::vector<Nubbly::GestureDefinitionRef>>::Read(const Json& j,
                                                                  std::vector<Nubbly::GestureDefinitionRef>& out,
                                                                  LoadContext& ctx) {
  if (j.is_string()) {
    try {
      out = Nubbly::GestureAssets::File(j.get<std::string>());
    } catch (const Nubbly::GestureFileError& e) {
      throw SceneDataError(ctx.JsonPath(), e.what());
    }
    return;
  }
  if (!j.is_array()) ThrowWrongType(ctx, "array of gestures or a gesture file name", j);
  // Elements are read into a separate list, so a throw on one of them leaves out unchanged.
  std::vector<Nubbly::GestureDefinitionRef> read(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    // The pushed index lets an error name the failing element.
    ctx.Push(i);
    FieldTraits<Nubbly::GestureDefinitionRef>::Read(j[i], read[i], ctx);
    ctx.Pop();
  }
  out = std::move(read);
}

Json rb::FieldTraits<std::vector<Nubbly::GestureDefinitionRef>>::Write(const std::vector<Nubbly::GestureDefinitionRef>& v,
                                                                   const SaveContext& s) {
  // A list read from a single file name is written as one reference per gesture.
  Json a = Json::array();
  for (const auto& d : v) a.push_back(FieldTraits<Nubbly::GestureDefinitionRef>::Write(d, s));
  return a;
}
