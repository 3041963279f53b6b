/*
 * Turns JSON documents into object trees and live objects back into JSON. A SceneBuilder walks one
 * document recursively and creates its objects outside the scene; a template instance gets a
 * nested builder for the template's own document, after which the instance's keys are laid over
 * the result. Callers keep a fixed order: Build, RunFixups, RunLinkedChecks, then for live objects
 * RootsActive and Awaken. Errors in the data carry a JSON path and gain the file name on the way
 * out, and the objects made so far are dropped before any has been woken. Parsed templates and
 * their asset objects are cached per engine.
 */
#include "engine/SceneLoader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/Engine.h"
#include "engine/JsonText.h"
#include "engine/Log.h"

namespace rb {

// With file "a.json", path "/x" and reason "string expected" the message reads "a.json: at /x:
// string expected"; an empty path drops the middle part. The base class is initialised first, so
// the message is put together before the strings are moved into the members.
SceneLoadError::SceneLoadError(std::string file, std::string jsonPath, std::string reason)
    : std::runtime_error(file + (jsonPath.empty() ? "" : ": at " + jsonPath) + ": " + reason),
      file_(std::move(file)), jsonPath_(std::move(jsonPath)), reason_(std::move(reason)) {}

namespace {

// objects owns the asset trees and roots merely points into them by template name, so the two must
// be changed together. docs holds the parsed text, which nested template instances are built from
// without needing asset objects.
struct AssetStore {
  std::map<std::string, Json> docs;
  std::map<std::string, std::string> docFiles;
  std::map<std::string, GameObject*> roots;
  std::vector<std::unique_ptr<GameObject>> objects;
  std::set<std::string> loading;  // guards against templates that contain themselves
};

// Templates are loaded once per engine and live as long as it does.
AssetStore& StoreOf(Engine& engine) { return engine.context().Get<AssetStore>(); }

// How deep objects may nest (children, and templates inside templates). The
// shipped fighters are about ten deep; the limit keeps a broken or hostile file
// from exhausting the stack of the recursive build.
constexpr int kMaxObjectNesting = 100;

// A closed list, so that a misspelt key is reported instead of ignored. A new key has to be added
// here and handled in ApplyKeys.
const std::set<std::string> kObjectKeys = {"name", "tag", "active", "dontDestroyOnLoad", "transform",
                                           "components", "children", "template", "overrides", "_id"};

}  // namespace

// Builds object trees of one document; the caller removes what it made on failure.
class SceneBuilder {
 public:
  // source is used for messages. created collects the objects of this builder and of the nested
  // ones, which is what lets a caller discard everything after a failure. assetOwner must not be
  // null when asset is true, since NewObject hands it the objects.
  SceneBuilder(Scene& scene, std::string source, bool asset, std::vector<GameObject*>& created,
          std::vector<std::unique_ptr<GameObject>>* assetOwner)
      : scene_(scene), ctx_(&scene), source_(std::move(source)), asset_(asset), created_(created),
        assetOwner_(assetOwner) {
    ctx_.batch = &created_;
  }

  LoadContext& ctx() { return ctx_; }

  GameObject* Build(const Json& j, GameObject* parent, bool documentRoot) {
    if (!j.is_object()) Fail("object expected, got " + std::string(JsonTypeName(j)));
    // Nested builders share this counter. A template instance costs two levels, one for the
    // instance and one for the template's root: placed at the top of a level it takes depth from 0
    // to 2. An object met at depth 99 is still built; at 100 it fails.
    if (nesting_->depth >= kMaxObjectNesting)
      Fail("objects nested deeper than " + std::to_string(kMaxObjectNesting) + " levels");
    // A guard object, so that depth also goes down again when an exception leaves Build.
    struct Deeper {
      int& d;
      explicit Deeper(int& depth) : d(depth) { ++d; }
      ~Deeper() { --d; }
    } deeper(nesting_->depth);
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!kObjectKeys.count(it.key())) {
        // A key is pushed before Fail and not popped, because the exception takes its JSON path
        // from what is on the context at that moment.
        ctx_.Push(it.key());
        Fail("unknown key '" + it.key() + "'");
      }
    if (j.contains("template")) return BuildInstance(j, parent);
    if (j.contains("overrides")) {
      ctx_.Push("overrides");
      Fail("'overrides' needs a 'template'");
    }
    // A name that is not a string gets the default here and is then rejected by ApplyKeys, which
    // reports it under its path.
    const std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "GameObject";
    GameObject* o = NewObject(name, parent);
    RememberId(j, o);
    GameObject* savedDoc = ctx_.documentRoot();
    GameObject* savedInst = ctx_.instanceRoot();
    if (documentRoot) {
      // The roots must be in place before ApplyKeys reads the fields and children, and are put
      // back afterwards for the enclosing build.
      ctx_.SetDocumentRoot(o);
      ctx_.SetInstanceRoot(o);
    }
    ApplyKeys(o, j, /*merge=*/false);
    if (documentRoot) {
      ctx_.SetDocumentRoot(savedDoc);
      ctx_.SetInstanceRoot(savedInst);
    }
    return o;
  }

  [[noreturn]] void Fail(const std::string& reason) { throw SceneDataError(ctx_.JsonPath(), reason); }

  // "_id" numbers let a saved scene's references find their objects again.
  void RememberId(const Json& j, GameObject* o) {
    if (!j.contains("_id")) return;
    ctx_.Push("_id");
    int id = 0;
    if (std::string why = JsonToInteger(j["_id"], id); !why.empty()) Fail(why);
    ctx_.Pop();
    // If a number occurs twice, the later object replaces the earlier one.
    ctx_.idRemap[id] = o;
  }

 private:
  // The new object gets its owner at once, either the asset store or the scene, so nothing leaks
  // if a later step throws. It stays out of the scene until Awaken, which keeps updates and the
  // name and tag searches away from a half-built tree.
  GameObject* NewObject(const std::string& name, GameObject* parent) {
    auto* o = new GameObject(&scene_, name);
    if (asset_) {
      assetOwner_->emplace_back(o);
      o->asset_ = true;
    } else {
      scene_.RegisterObject(o);
    }
    o->inScene_ = false;
    created_.push_back(o);
    if (parent) parent->AttachChild(o);
    return o;
  }

  GameObject* BuildInstance(const Json& j, GameObject* parent) {
    ctx_.Push("template");
    if (!j["template"].is_string()) Fail("template name (string) expected");
    const std::string name = j["template"].get<std::string>();
    Engine& engine = scene_.engine();
    const Json* tdoc = nullptr;
    std::string tfile;
    try {
      // A template that cannot be read is reported at the place in this document that asked for
      // it, with the template's own error as the reason.
      tdoc = &SceneLoader::TemplateData(engine, name);
      tfile = Resources::Path("templates/" + name + ".json");
    } catch (const SceneLoadError& e) {
      Fail("template '" + name + "': " + e.what());
    }
    // A template that contains itself, directly or through others, would never end.
    if (std::find(nesting_->templates.begin(), nesting_->templates.end(), name) != nesting_->templates.end()) {
      std::string chain;
      for (const auto& t : nesting_->templates) chain += t + " -> ";
      Fail("template '" + name + "' contains itself (" + chain + name + ")");
    }
    ctx_.Pop();
    // The template is its own document: its references resolve inside it.
    SceneBuilder inner(scene_, tfile, asset_, created_, assetOwner_);
    // Shares the depth, the chain of templates and the pending linked checks with the outermost
    // builder.
    inner.nesting_ = nesting_;
    nesting_->templates.push_back(name);
    // Takes the name off the chain on every way out, so that using the same template twice side by
    // side is not mistaken for nesting.
    struct Leave {
      std::vector<std::string>& t;
      ~Leave() { t.pop_back(); }
    } leave{nesting_->templates};
    // A copy: the template can look up ids recorded so far, but ids recorded inside it do not come
    // back to this document.
    inner.ctx_.idRemap = ctx_.idRemap;
    GameObject* o = nullptr;
    try {
      o = inner.Build(*tdoc, parent, /*documentRoot=*/true);
      // The template's references are settled before the instance's keys are applied, so an
      // override that renames an object cannot disturb them.
      inner.ctx_.RunFixups();
    } catch (const SceneDataError& e) {
      // Now a SceneLoadError, this passes the outer handlers for SceneDataError untouched, and the
      // message keeps naming the template file rather than the document that used it.
      throw SceneLoadError(tfile, e.jsonPath(), e.reason());
    }
    // Then the instance's own keys, as overrides in this document.
    GameObject* savedInst = ctx_.instanceRoot();
    ctx_.SetInstanceRoot(o);
    RememberId(j, o);
    ApplyKeys(o, j, /*merge=*/true);
    if (j.contains("overrides")) {
      ctx_.Push("overrides");
      const Json& ov = j["overrides"];
      if (!ov.is_object()) Fail("object of child paths expected");
      for (auto it = ov.begin(); it != ov.end(); ++it) {
        ctx_.Push(it.key());
        // An empty path or "." means the instance's root itself.
        GameObject* target = (it.key().empty() || it.key() == ".") ? o : o->FindChild(it.key());
        if (!target) Fail("template '" + name + "' has no child '" + it.key() + "'");
        if (!it.value().is_object()) Fail("object expected");
        // ApplyKeys skips keys it does not know, so they have to be checked here. "template" and
        // "overrides" are refused as well, because ApplyKeys would not act on them.
        for (auto k = it.value().begin(); k != it.value().end(); ++k)
          if (!kObjectKeys.count(k.key()) || k.key() == "template" || k.key() == "overrides") {
            ctx_.Push(k.key());
            Fail("unknown key '" + k.key() + "'");
          }
        ApplyKeys(target, it.value(), /*merge=*/true);
        ctx_.Pop();
      }
      ctx_.Pop();
    }
    ctx_.SetInstanceRoot(savedInst);
    return o;
  }

  // Touches only what the document mentions, so an override leaves the template's other values
  // alone. merge matters for components alone: listed children are added as new objects in either
  // case, not matched with existing ones.
  void ApplyKeys(GameObject* o, const Json& j, bool merge) {
    if (j.contains("name")) {
      ctx_.Push("name");
      if (!j["name"].is_string()) Fail("string expected");
      o->name = j["name"].get<std::string>();
      ctx_.Pop();
    }
    if (j.contains("tag")) {
      ctx_.Push("tag");
      if (!j["tag"].is_string()) Fail("string expected");
      o->tag = j["tag"].get<std::string>();
      ctx_.Pop();
    }
    if (j.contains("active")) {
      ctx_.Push("active");
      if (!j["active"].is_boolean()) Fail("boolean expected");
      // Sets the object's own switch; the state that depends on its ancestors is worked out by
      // RootsActive once the whole batch is built.
      o->activeSelf_ = j["active"].get<bool>();
      ctx_.Pop();
    }
    if (j.contains("dontDestroyOnLoad")) {
      ctx_.Push("dontDestroyOnLoad");
      if (!j["dontDestroyOnLoad"].is_boolean()) Fail("boolean expected");
      o->dontDestroyOnLoad_ = j["dontDestroyOnLoad"].get<bool>();
      ctx_.Pop();
    }
    if (j.contains("transform")) {
      ctx_.Push("transform");
      ApplyTransform(o->transform(), j["transform"]);
      ctx_.Pop();
    }
    if (j.contains("components")) {
      ctx_.Push("components");
      const Json& arr = j["components"];
      if (!arr.is_array()) Fail("array expected");
      // Merging, the n-th listed component of a type goes into the n-th one of that
      // type the object had before this list (two state machines listed for a
      // template instance are two machines, not one written twice).
      std::vector<Component*> before;
      if (merge)
        for (const auto& c : o->components()) before.push_back(c.get());
      std::map<std::string, size_t> seen;
      for (size_t i = 0; i < arr.size(); ++i) {
        ctx_.Push(i);
        Component* into = nullptr;
        if (merge && arr[i].is_object() && arr[i].contains("type") && arr[i]["type"].is_string()) {
          const std::string type = arr[i]["type"].get<std::string>();
          // n counts down over matching components only, as the type test comes first. The second
          // "X" in the list gets n = 1, passes over the first X in before and takes the next; a
          // third with just two present finds none, and ApplyComponent then creates a new one. IsA
          // also accepts derived types, so a base type's name can address them.
          size_t n = seen[type]++;
          for (Component* c : before)
            if (c->GetTypeInfo().IsA(type) && n-- == 0) {
              into = c;
              break;
            }
        }
        ApplyComponent(o, arr[i], into);
        ctx_.Pop();
      }
      ctx_.Pop();
    }
    if (j.contains("children")) {
      ctx_.Push("children");
      const Json& arr = j["children"];
      if (!arr.is_array()) Fail("array expected");
      for (size_t i = 0; i < arr.size(); ++i) {
        ctx_.Push(i);
        Build(arr[i], o, false);
        ctx_.Pop();
      }
      ctx_.Pop();
    }
  }

  void ApplyTransform(Transform& t, const Json& j) {
    if (!j.is_object()) Fail("object expected");
    // Parts not mentioned keep their values. "rotation" and "euler" write the same local rotation,
    // so with both present the one visited later wins.
    for (auto it = j.begin(); it != j.end(); ++it) {
      ctx_.Push(it.key());
      if (it.key() == "position") {
        Vector3 v; FieldTraits<Vector3>::Read(it.value(), v, ctx_); t.SetLocalPosition(v);
      } else if (it.key() == "rotation") {
        Quaternion q; FieldTraits<Quaternion>::Read(it.value(), q, ctx_); t.SetLocalRotation(q);
      } else if (it.key() == "euler") {
        Vector3 v; FieldTraits<Vector3>::Read(it.value(), v, ctx_); t.SetLocalRotation(Euler(v));
      } else if (it.key() == "scale") {
        Vector3 v; FieldTraits<Vector3>::Read(it.value(), v, ctx_); t.SetLocalScale(v);
      } else {
        Fail("unknown key '" + it.key() + "' (position, rotation, euler, scale)");
      }
      ctx_.Pop();
    }
  }

  // Reads one component document into `into`, or into a new component when null.
  void ApplyComponent(GameObject* o, const Json& j, Component* into) {
    if (!j.is_object()) Fail("component object expected");
    if (!j.contains("type") || !j["type"].is_string()) Fail("component needs a \"type\"");
    const std::string typeName = j["type"].get<std::string>();
    const TypeInfo* info = TypeRegistry::Get().Find(typeName);
    if (!info) {
      ctx_.Push("type");
      Fail("unknown component '" + typeName + "'");
    }
    // Abstract types are refused only when a component has to be created; naming one to merge into
    // an existing derived component works. Fields are looked up through the type named in the
    // document.
    Component* c = into;
    if (!c) {
      if (!info->addTo) {
        ctx_.Push("type");
        Fail("component '" + typeName + "' cannot be created (abstract)");
      }
      c = info->addTo(*o);
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "type") continue;
      ctx_.Push(key);
      if (key == "enabled") {
        if (!it.value().is_boolean()) Fail("boolean expected");
        c->SetEnabled(it.value().get<bool>());
      } else {
        const FieldInfo* f = info->FindField(key);
        if (!f) Fail("unknown field '" + key + "' of " + typeName);
        if (!f->read) Fail("field '" + key + "' of " + typeName + " is read-only");
        f->read(*c, it.value(), ctx_);
      }
      ctx_.Pop();
    }
    // Runs each time a document has been applied, so a component changed by an override is
    // validated again with its merged values.
    if (info->validate) info->validate(*c, ctx_);
    if (info->validateLinked) {
      // Checked once every reference of the whole document is in place; the
      // last file to set the component's fields is the one a message names.
      auto& checks = nesting_->linkedChecks;
      auto it = std::find_if(checks.begin(), checks.end(), [c](const LinkedCheck& k) { return k.component == c; });
      if (it == checks.end()) checks.push_back({c, info, source_, ctx_.JsonPath()});
      else *it = {c, info, source_, ctx_.JsonPath()};
    }
  }

 public:
  // Runs the checks of components whose rules involve the objects they refer
  // to; throws SceneLoadError naming the file, the field's JSON path and the reason.
  void RunLinkedChecks() {
    for (const LinkedCheck& k : nesting_->linkedChecks) {
      LoadContext at(&scene_);
      try {
        k.info->validateLinked(*k.component, at);
      } catch (const SceneDataError& e) {
        // The check starts with an empty context, so its path is relative to the component. Stored
        // path P with "speed" or "/speed" gives "P/speed"; with an empty path it stays P.
        const std::string inner = e.jsonPath().empty() ? "" : (e.jsonPath()[0] == '/' ? "" : "/") + e.jsonPath();
        throw SceneLoadError(k.file, k.jsonPath + inner, e.reason());
      }
    }
    nesting_->linkedChecks.clear();
  }

 private:

  Scene& scene_;
  LoadContext ctx_;
  // Shared by a document's builder and the builders of the templates it uses.
  struct LinkedCheck {
    Component* component;
    const TypeInfo* info;
    std::string file, jsonPath;
  };
  struct Nesting {
    int depth = 0;
    std::vector<std::string> templates;  // being built, outermost first
    std::vector<LinkedCheck> linkedChecks;
  };
  // The outermost builder uses its own record; nested ones are pointed at it by BuildInstance and,
  // being locals there, end before it does. A copied builder would still point into the original.
  Nesting ownNesting_;
  Nesting* nesting_ = &ownNesting_;

 public:
  // These let the free functions below work on state they cannot reach themselves;
  // Scene::DiscardUnborn, for one, is private and open to this class as a friend.
  static void ComputeActive(GameObject* o, bool parentActive);
  static void Discard(Scene& scene, const std::vector<GameObject*>& created, bool asset);
  static void SetTemplateData(GameObject* o, std::shared_ptr<const Json> data);
  static void SetActiveHierarchy(GameObject* o, bool v);

 private:
  std::string source_;
  bool asset_;
  std::vector<GameObject*>& created_;
  std::vector<std::unique_ptr<GameObject>>* assetOwner_;
};


// Writes the flags without sending callbacks; waking the components is left to Awaken.
void SceneBuilder::ComputeActive(GameObject* o, bool parentActive) {
  o->activeInHierarchy_ = parentActive && o->activeSelf_;
  for (auto* c : o->children_) ComputeActive(c, o->activeInHierarchy_);
}

void SceneBuilder::Discard(Scene& scene, const std::vector<GameObject*>& created, bool asset) {
  if (asset) return;  // asset objects are owned by the asset store, which drops them
  scene.DiscardUnborn(created);
}

void SceneBuilder::SetTemplateData(GameObject* o, std::shared_ptr<const Json> data) { o->templateData_ = std::move(data); }
void SceneBuilder::SetActiveHierarchy(GameObject* o, bool v) { o->activeInHierarchy_ = v; }

namespace {
std::string ReadWhole(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  // Taken right after opening, so an empty file counts as read and is left for the parser to
  // judge.
  ok = static_cast<bool>(in);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

// Starts from the tops of the batch, the recursion covering the rest. An object built under a
// parent outside the batch takes that parent's state into account; one without a parent counts as
// having an active one.
void RootsActive(const std::vector<GameObject*>& created) {
  for (auto* o : created)
    if (!o->parent() || std::find(created.begin(), created.end(), o->parent()) == created.end())
      SceneBuilder::ComputeActive(o, o->parent() ? o->parent()->activeInHierarchy() : true);
}
}  // namespace

Json SceneLoader::ReadJsonFile(const std::string& path) {
  bool ok = false;
  const std::string text = ReadWhole(path, ok);
  if (!ok) throw SceneLoadError(path, "", "cannot open file");
  Json doc;
  JsonTextError error;
  if (ParseJsonText(text, doc, error)) return doc;
  if (error.kind == JsonTextError::Kind::Syntax)
    throw SceneLoadError(path, "", "JSON syntax error at line " + std::to_string(error.line) + ": " + error.detail);
  throw SceneLoadError(path, "", error.Describe());
}

// Returns the objects built but not woken: the caller passes them to Scene::Awaken. Failure is
// thrown, with the batch already discarded.
std::vector<GameObject*> SceneLoader::BuildLevel(Scene& scene, const Json& doc, const std::string& source) {
  std::vector<GameObject*> created;
  SceneBuilder b(scene, source, false, created, nullptr);
  try {
    if (!doc.is_object()) b.Fail("level document must be an object with \"objects\"");
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects" && it.key() != "name" && it.key() != "description") {
        b.ctx().Push(it.key());
        b.Fail("unknown key '" + it.key() + "' (objects, name, description)");
      }
    if (!doc.contains("objects") || !doc["objects"].is_array()) b.Fail("\"objects\" array expected");
    b.ctx().Push("objects");
    const Json& objs = doc["objects"];
    for (size_t i = 0; i < objs.size(); ++i) {
      b.ctx().Push(i);
      // Not a document root, since a level has many top-level objects and none of them stands for
      // the document.
      b.Build(objs[i], nullptr, false);
      b.ctx().Pop();
    }
    b.ctx().Pop();
    b.ctx().RunFixups();
    b.RunLinkedChecks();
  } catch (const SceneDataError& e) {
    SceneBuilder::Discard(scene, created, false);
    throw SceneLoadError(source, e.jsonPath(), e.reason());
  } catch (...) {
    SceneBuilder::Discard(scene, created, false);
    throw;
  }
  RootsActive(created);
  return created;
}

// Builds, places and wakes one tree. Unlike BuildLevel it logs a failure and returns null, so
// callers must check the result.
static GameObject* BuildLive(Scene& scene, const Json& object, const std::string& source, GameObject* parent,
                             const Vector3* position, const Quaternion* rotation,
                             const std::unordered_map<int, GameObject*>* remapSeed, bool clone) {
  std::vector<GameObject*> created;
  SceneBuilder b(scene, source, false, created, nullptr);
  GameObject* root = nullptr;
  try {
    root = b.Build(object, parent, /*documentRoot=*/true);
    (void)remapSeed;
    b.ctx().RunFixups();
    b.RunLinkedChecks();
  } catch (const SceneDataError& e) {
    SceneBuilder::Discard(scene, created, false);
    Log::Error(SceneLoadError(source, e.jsonPath(), e.reason()).what());
    return nullptr;
  } catch (const std::exception& e) {
    SceneBuilder::Discard(scene, created, false);
    Log::Error(e.what());
    return nullptr;
  }
  if (!clone) root->name += "(Clone)";
  else root->name += "(Clone)";
  // World pose, set before Awaken so that Awake already sees it.
  if (position) root->transform().SetPosition(*position);
  if (rotation) root->transform().SetRotation(*rotation);
  RootsActive(created);
  scene.Awaken(created);
  return root;
}

GameObject* SceneLoader::InstantiateData(Scene& scene, const Json& object, const std::string& source,
                                         GameObject* parent, const Vector3* position, const Quaternion* rotation) {
  return BuildLive(scene, object, source, parent, position, rotation, nullptr, false);
}

GameObject* SceneLoader::Instantiate(Scene& scene, GameObject& original, GameObject* parent, const Vector3* position,
                                     const Quaternion* rotation) {
  // An object loaded as a template carries its source document and is built from that. Anything
  // else is written out by Serialize first and rebuilt from the snapshot.
  if (const Json* data = original.templateData())
    return BuildLive(scene, *data, "template " + original.name, parent, position, rotation, nullptr, false);
  const Json doc = Serialize(original);
  GameObject* copy = BuildLive(scene, doc, "copy of " + original.name, parent, position, rotation, nullptr, true);
  if (copy && !position) {
    // A copy keeps the original's world pose unless told otherwise.
    copy->transform().SetPosition(original.transform().position());
    if (!rotation) copy->transform().SetRotation(original.transform().rotation());
  }
  return copy;
}

static Json SerializeObject(const GameObject& o, const SaveContext& save) {
  Json j;
  j["name"] = o.name;
  // The same number that refOf writes into references: an object with id 12 is saved with "_id" 12
  // and referred to as "&12".
  j["_id"] = o.instanceId();
  if (o.tag != "Untagged") j["tag"] = o.tag;
  if (!o.activeSelf()) j["active"] = false;
  const Transform& t = o.transform();
  // Local values, so the root's pose is relative to the original's parent; Instantiate sets the
  // world pose of a copy for that reason.
  j["transform"] = {{"position", FieldTraits<Vector3>::Write(t.localPosition(), save)},
                    {"rotation", FieldTraits<Quaternion>::Write(t.localRotation(), save)},
                    {"scale", FieldTraits<Vector3>::Write(t.localScale(), save)}};
  Json comps = Json::array();
  for (const auto& c : o.components()) {
    const TypeInfo& info = c->GetTypeInfo();
    Json cj;
    cj["type"] = info.name;
    if (!c->enabled()) cj["enabled"] = false;
    for (const auto& f : info.fields)
      if (f.write && f.read) cj[f.name] = f.write(*c, save);
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) j["components"] = std::move(comps);
  Json kids = Json::array();
  for (const auto* k : o.children())
    if (!k->pendingDestroy()) kids.push_back(SerializeObject(*k, save));
  if (!kids.empty()) j["children"] = std::move(kids);
  return j;
}

Json SceneLoader::Serialize(const GameObject& root) {
  SaveContext save;
  save.refOf = [](const GameObject* o) { return "&" + std::to_string(o->instanceId()); };
  return SerializeObject(root, save);
}

// Reads each template file once; later changes on disk go unnoticed until ReleaseAssets. The
// reference stays valid while further templates are added, since map entries do not move, and
// BuildInstance relies on this when templates nest.
const Json& SceneLoader::TemplateData(Engine& engine, const std::string& name) {
  AssetStore& store = StoreOf(engine);
  if (auto it = store.docs.find(name); it != store.docs.end()) return it->second;
  // The name becomes part of a path. "a/b" is accepted and leads to templates/a/b.json, while
  // "../b" and "/b" are refused.
  if (name.empty() || name.find("..") != std::string::npos || name.find('/') == 0)
    throw SceneLoadError(name, "", "bad template name");
  const std::string path = Resources::Path("templates/" + name + ".json");
  Json doc = ReadJsonFile(path);
  return store.docs.emplace(name, std::move(doc)).first->second;
}

GameObject* SceneLoader::LoadTemplate(Engine& engine, const std::string& name) {
  AssetStore& store = StoreOf(engine);
  if (auto it = store.roots.find(name); it != store.roots.end()) return it->second;
  // Reached when building a template leads back here for the same name before it is finished.
  if (store.loading.count(name)) {
    Log::Error("template '" + name + "' refers to itself");
    return nullptr;
  }
  store.loading.insert(name);
  std::vector<GameObject*> created;
  GameObject* root = nullptr;
  std::string path = Resources::Path("templates/" + name + ".json");
  try {
    const Json& doc = TemplateData(engine, name);
    SceneBuilder b(engine.scene(), path, true, created, &store.objects);
    try {
      root = b.Build(doc, nullptr, true);
      b.ctx().RunFixups();
      b.RunLinkedChecks();
    } catch (const SceneDataError& e) {
      throw SceneLoadError(path, e.jsonPath(), e.reason());
    }
    // The asset gets its own copy of the document, independent of the cache entry.
    SceneBuilder::SetTemplateData(root, std::make_shared<const Json>(doc));
    for (auto* o : created) SceneBuilder::SetActiveHierarchy(o, false);  // assets never run
  } catch (const std::exception& e) {
    Log::Error(e.what());
    // Picks out exactly this load's objects. Cutting the list back to its old length would also
    // drop templates that were loaded in the meantime and are complete.
    std::erase_if(store.objects, [&](const std::unique_ptr<GameObject>& p) {
      return std::find(created.begin(), created.end(), p.get()) != created.end();
    });
    root = nullptr;
  }
  store.loading.erase(name);
  // A failure is not remembered, so the next call tries again.
  if (root) store.roots[name] = root;
  return root;
}

// Frees all asset objects and cached documents at once; pointers from LoadTemplate and references
// from TemplateData are invalid afterwards.
void SceneLoader::ReleaseAssets(Engine& engine) {
  if (AssetStore* store = engine.context().Find<AssetStore>()) *store = AssetStore();
}

// Gives out the shared asset, which never runs; use Instantiate to get a live object. Null when
// loading failed.
GameObject* Resources::Load(const std::string& name) { return SceneLoader::LoadTemplate(Engine::Get(), name); }

std::string Resources::Path(const std::string& relative) {
  // Without a running engine, the folder an engine would start with: RAGBRAWL_ASSETS
  // when set, else the built-in one.
  const Engine* e = Engine::Current();
  const char* env = std::getenv("RAGBRAWL_ASSETS");
  // An empty variable counts as not set.
  std::string dir = e ? e->assetDir() : env && *env ? std::string(env) : std::string(RAGBRAWL_ASSET_DIR);
  return dir + "/" + relative;
}

}  // namespace rb
