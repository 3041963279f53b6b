// Levels as a person writes them: parsed, loaded (every component's fields,
// references, templates and checks) and, when they load, run for a few frames.
#include "engine/Engine.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json doc;
  if (!fuzz::ParseDocument(data, size, doc)) return 0;
  Engine engine;
  try {
    engine.LoadLevelData(doc, "fuzz-level.json");
  } catch (const SceneLoadError&) {
    return 0;
  }
  for (int i = 0; i < 3; ++i) engine.RunFrame(1.0f / 60.0f);
  return 0;
}
