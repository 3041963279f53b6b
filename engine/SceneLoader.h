#pragma once
// Scene data: levels and templates as JSON documents.
//
// An object:  { "name": "Player", "tag": "Player", "active": true,
//               "dontDestroyOnLoad": false,
//               "transform": { "position": [x,y,z], "rotation": [x,y,z,w] | "euler": [x,y,z], "scale": [x,y,z] },
//               "components": [ { "type": "RagdollCharacter", "enabled": true, "<field>": value, ... } ],
//               "children": [ <object>, ... ] }
// A template instance: { "template": "Fighter", <any object key as an override>,
//               "overrides": { "Child/Path": { <object keys: tag, active, transform, components, children> } } }
//   listed components are merged into the template's component of the same type, or added.
// A level:    { "objects": [ <object>, ... ] }
// References are strings (see LoadContext::Resolve); templates live in assets/templates/<Name>.json.
// docs/levels.md describes the format for level authors.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Reflection.h"

namespace rb {

class Engine;
class GameObject;
class Scene;

// A scene-data problem: the file, the JSON path and the reason.
class SceneLoadError : public std::runtime_error {
 public:
  SceneLoadError(std::string file, std::string jsonPath, std::string reason);
  const std::string& file() const { return file_; }
  const std::string& jsonPath() const { return jsonPath_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_, jsonPath_, reason_;
};

class SceneLoader {
 public:
  // Parses a JSON file; throws SceneLoadError (missing file, syntax error with line).
  static Json ReadJsonFile(const std::string& path);

  // Builds the objects of a level document without waking them; on error nothing
  // of the document remains and SceneLoadError is thrown.
  static std::vector<GameObject*> BuildLevel(Scene& scene, const Json& document, const std::string& source);

  // New live object tree from an object document (a template), under `parent` or at the root.
  static GameObject* InstantiateData(Scene& scene, const Json& object, const std::string& source,
                                     GameObject* parent = nullptr, const Vector3* position = nullptr,
                                     const Quaternion* rotation = nullptr);
  // New live copy of a template asset or of a scene object (fields copied through reflection;
  // references inside the copied tree point into the copy).
  static GameObject* Instantiate(Scene& scene, GameObject& original, GameObject* parent = nullptr,
                                 const Vector3* position = nullptr, const Quaternion* rotation = nullptr);
  // Object document of a live tree (component fields through reflection).
  static Json Serialize(const GameObject& root);

  // Template asset by name (assets/templates/<name>.json), loaded once per engine;
  // null with an error logged when missing or broken.
  static GameObject* LoadTemplate(Engine& engine, const std::string& name);
  // Template document by name; throws SceneLoadError.
  static const Json& TemplateData(Engine& engine, const std::string& name);
  static void ReleaseAssets(Engine& engine);
};

// Loading by name from assets/.
class Resources {
 public:
  static GameObject* Load(const std::string& name);  // a template, see SceneLoader::LoadTemplate
  static std::string Path(const std::string& relative);  // absolute path under the asset folder
};

}  // namespace rb
