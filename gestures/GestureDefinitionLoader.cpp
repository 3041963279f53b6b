/*
 * Turns gesture JSON into shared definitions. LoadGestureDefinitions reads a file and hands its
 * text and folder to ParseGestureDefinitions, which uses ParsePoint for path points and
 * LoadTexture for pictures. The first problem throws a GestureFileError naming the source and
 * usually the field, so a caller gets the full list or none of it.
 */
#include "gestures/GestureDefinitionLoader.h"
#include "engine/JsonText.h"
#include "engine/Prelude.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

#include "gestures/NubblyInput.h"

namespace Nubbly {

using Utilities::NubblyInput;
using json = nlohmann::json;

namespace {

// Where(\"moves.json\", \"[0].gestureName\") gives \"moves.json: [0].gestureName: \".
std::string Where(const std::string& source, const std::string& field) { return source + ": " + field + ": "; }

std::string DescribeType(const json& value) { return value.type_name(); }

// Accepts a node name or a number pair. A pair need not be a table node, but the detector compares
// coordinates exactly, so a rounded value will not match the node it was meant for.
Vector2 ParsePoint(const json& value, const std::string& source, const std::string& field) {
  if (value.is_string()) {
    const std::string name = value.get<std::string>();
    if (auto node = NodeByName(name)) return *node;
    throw GestureFileError(Where(source, field) + "unknown node name \"" + name + "\"");
  }
  if (value.is_array()) {
    // The size test must come first, because indexing a const array past its end is undefined.
    if (value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
      throw GestureFileError(Where(source, field) + "a point must be [x, y] with two numbers");
    }
    Vector2 point;
    // Finiteness is tested after conversion: 1e300 is finite as a double but too large for a
    // float.
    if (!JsonToFloating(value[0], point.x).empty() || !JsonToFloating(value[1], point.y).empty() ||
        !std::isfinite(point.x) || !std::isfinite(point.y)) {
      throw GestureFileError(Where(source, field) + "point coordinates must be finite");
    }
    return point;
  }
  throw GestureFileError(Where(source, field) + "expected [x, y] or a node name, found " + DescribeType(value));
}

}  // namespace

// Names and nodes are parallel tables, so the index of the name is the index of its position. The
// comparison is case-sensitive.
std::optional<Vector2> NodeByName(const std::string& name) {
  const auto& names = NubblyInput::NodeNames();
  const auto& nodes = NubblyInput::NodeTable();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (name == names[i]) return nodes[i];
  }
  return std::nullopt;
}

// Uses exact equality, the same test the detector applies when it matches paths.
bool IsTableNode(Vector2 point) {
  for (const Vector2& node : NubblyInput::NodeTable()) {
    if (node.x == point.x && node.y == point.y) return true;
  }
  return false;
}

// Returns null on failure and fills error only if the caller passed one.
std::shared_ptr<const Texture2D> LoadTexture(const std::string& path, std::string* error) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 4 asks for RGBA whatever the file holds, so the size computations below can rely on
  // four bytes per pixel. The file's own channel count lands in channels.
  unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (!pixels) {
    if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "cannot read image";
    return nullptr;
  }
  auto texture = std::make_shared<Texture2D>();
  texture->name = path;  // sprites are named after the file they come from
  texture->width = width;
  texture->height = height;
  // The casts come before the multiplication so that the product is computed in size_t, not int.
  texture->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Image files store the top row first; textures keep the bottom row first.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  for (int row = 0; row < height; ++row) {
    // With height 3, source row 0 goes to row 2, row 1 stays and row 2 goes to row 0.
    std::memcpy(texture->rgba.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes,
                pixels + static_cast<std::size_t>(row) * rowBytes, rowBytes);
  }
  // The pixel buffer belongs to stb_image and is released once the texture has its own copy.
  stbi_image_free(pixels);
  return texture;
}

std::vector<GestureDefinitionRef> ParseGestureDefinitions(const std::string& text, const std::string& source,
                                                          const std::string& baseDirectory) {
  json document;
  if (JsonTextError e; !ParseJsonText(text, document, e)) throw GestureFileError(source + ": " + e.Describe());
  if (!document.is_array()) {
    throw GestureFileError(Where(source, "(top level)") + "expected an array of gesture definitions, found " +
                           DescribeType(document));
  }

  std::vector<GestureDefinitionRef> definitions;
  // Entries of one document that name the same picture share one texture. The map lasts for this
  // call only, so separate documents load their own.
  std::map<std::string, std::shared_ptr<const Texture2D>> textures;
  for (std::size_t i = 0; i < document.size(); ++i) {
    const json& entry = document[i];
    const std::string at = "[" + std::to_string(i) + "]";
    if (!entry.is_object()) {
      throw GestureFileError(Where(source, at) + "expected an object, found " + DescribeType(entry));
    }
    // Unknown keys are refused so that a misspelt optional field does not go unnoticed. This runs
    // before the checks for required fields, so a misspelt gestureName is reported as unknown
    // rather than as missing.
    for (auto it = entry.begin(); it != entry.end(); ++it) {
      const std::string& key = it.key();
      if (key != "gestureName" && key != "gestureGroup" && key != "gesturePath" && key != "gestureTexture") {
        throw GestureFileError(Where(source, at + "." + key) +
                               "unknown field (expected gestureName, gestureGroup, gesturePath, gestureTexture)");
      }
    }
    auto definition = std::make_shared<JoystickGestureDefinition>();

    // Presence is checked before each lookup because operator[] on a const object must not be
    // given a missing key.
    if (!entry.contains("gestureName")) throw GestureFileError(Where(source, at) + "missing field \"gestureName\"");
    const json& name = entry["gestureName"];
    if (!name.is_string()) {
      throw GestureFileError(Where(source, at + ".gestureName") + "expected a string, found " + DescribeType(name));
    }
    definition->gestureName = name.get<std::string>();
    // An empty name could not be referenced either, since GestureAssets::Find rejects a reference
    // that ends in '#'.
    if (definition->gestureName.empty()) {
      throw GestureFileError(Where(source, at + ".gestureName") + "must not be empty");
    }

    // The group is optional; without it the definition keeps its default.
    if (entry.contains("gestureGroup")) {
      const json& group = entry["gestureGroup"];
      if (!group.is_string()) {
        throw GestureFileError(Where(source, at + ".gestureGroup") + "expected a string, found " +
                               DescribeType(group));
      }
      definition->gestureGroup = group.get<std::string>();
    }

    if (!entry.contains("gesturePath")) throw GestureFileError(Where(source, at) + "missing field \"gesturePath\"");
    const json& path = entry["gesturePath"];
    if (!path.is_array()) {
      throw GestureFileError(Where(source, at + ".gesturePath") + "expected an array of points, found " +
                             DescribeType(path));
    }
    // The detector skips empty paths, so such a gesture could not be detected.
    if (path.empty()) throw GestureFileError(Where(source, at + ".gesturePath") + "must hold at least one point");
    for (std::size_t p = 0; p < path.size(); ++p) {
      // The index goes into the field name, so a bad second point of the first gesture is reported
      // at [0].gesturePath[1].
      definition->gesturePath.push_back(
          ParsePoint(path[p], source, at + ".gesturePath[" + std::to_string(p) + "]"));
    }

    // An explicit null means the same as leaving the field out.
    if (entry.contains("gestureTexture") && !entry["gestureTexture"].is_null()) {
      const json& texture = entry["gestureTexture"];
      if (!texture.is_string()) {
        throw GestureFileError(Where(source, at + ".gestureTexture") + "expected a file path, found " +
                               DescribeType(texture));
      }
      const std::string relative = texture.get<std::string>();
      // The path is relative to baseDirectory; an absolute one replaces it under the rules of
      // std::filesystem. Normalising lets different spellings of a path share a cache entry.
      const std::string file = (std::filesystem::path(baseDirectory) / relative).lexically_normal().string();
      auto cached = textures.find(file);
      if (cached != textures.end()) {
        definition->gestureTexture = cached->second;
      } else {
        std::string error;
        auto loaded = LoadTexture(file, &error);
        if (!loaded) {
          // A picture that cannot be read fails the whole document, not just its gesture.
          throw GestureFileError(Where(source, at + ".gestureTexture") + "cannot read \"" + file + "\": " + error);
        }
        textures.emplace(file, loaded);
        definition->gestureTexture = std::move(loaded);
      }
    }
    definitions.push_back(std::move(definition));
  }
  return definitions;
}

std::vector<GestureDefinitionRef> LoadGestureDefinitions(const std::string& path) {
  // Binary mode passes the bytes on unchanged, without newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw GestureFileError(path + ": cannot open file");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw GestureFileError(path + ": cannot read file");
  const std::string base = std::filesystem::path(path).parent_path().string();
  // A bare file name such as \"moves.json\" has no parent path, so \".\" stands in and textures
  // are looked up in the working directory.
  return ParseGestureDefinitions(buffer.str(), path, base.empty() ? "." : base);
}

}  // namespace Nubbly
