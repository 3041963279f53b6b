#pragma once
// Gesture definitions as shared scene data. Scene fields name a definition as
// "gestures/fighting.json#Dragon Punch" (a file under the asset directory, or an
// absolute path, and the gesture's name), hold one inline as an object with the
// fields of a gesture file entry, or, for a list, name a whole file.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Reflection.h"
#include "engine/Prelude.h"
#include "gestures/JoystickGestureDefinition.h"

namespace Nubbly {

class GestureAssets {
 public:
  // The definitions of a file, loaded once and shared. `file` is relative to the
  // engine's asset directory unless absolute. Throws GestureFileError.
  static const std::vector<GestureDefinitionRef>& File(const std::string& file);
  // "file#Name"; throws GestureFileError when the file or the name is unknown.
  static GestureDefinitionRef Find(const std::string& reference);
  // The reference a shared definition was loaded under; empty for inline ones.
  static std::string ReferenceOf(const JoystickGestureDefinition* definition);
  // Forgets every loaded file (tests).
  static void Clear();

 private:
  static std::string Resolve(const std::string& file);
};

}  // namespace Nubbly

template <>
struct rb::FieldTraits<Nubbly::GestureDefinitionRef> {
  static std::string TypeName() { return "JoystickGestureDefinition"; }
  static void Read(const Json& j, Nubbly::GestureDefinitionRef& out, LoadContext& ctx);
  static Json Write(const Nubbly::GestureDefinitionRef& v, const SaveContext&);
  static bool ToValue(const Nubbly::GestureDefinitionRef&, Value&) { return false; }
  static bool FromValue(const Value&, Nubbly::GestureDefinitionRef&) { return false; }
};

// A list also accepts the name of a whole gesture file: every gesture in it, in file order.
template <>
struct rb::FieldTraits<std::vector<Nubbly::GestureDefinitionRef>> {
  static std::string TypeName() { return "array<JoystickGestureDefinition>"; }
  static void Read(const Json& j, std::vector<Nubbly::GestureDefinitionRef>& out, LoadContext& ctx);
  static Json Write(const std::vector<Nubbly::GestureDefinitionRef>& v, const SaveContext& s);
  static bool ToValue(const std::vector<Nubbly::GestureDefinitionRef>&, Value&) { return false; }
  static bool FromValue(const Value&, std::vector<Nubbly::GestureDefinitionRef>&) { return false; }
};
