// Template documents (one object tree), instantiated into a scene as the game
// does at run time, then run for a frame.
#include "engine/Engine.h"
#include "engine/SceneLoader.h"
#include "engine/Prelude.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json doc;
  if (!fuzz::ParseDocument(data, size, doc)) return 0;
  Engine engine;
  if (!SceneLoader::InstantiateData(engine.scene(), doc, "fuzz-template.json")) return 0;
  engine.RunFrame(1.0f / 60.0f);
  return 0;
}
