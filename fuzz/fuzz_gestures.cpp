// Gesture definition files (names, paths, texture paths), then a detector fed
// with the definitions' own paths.
#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "fuzz/FuzzSupport.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/GestureDefinitionLoader.h"

// Parses the input as gesture definitions, gives the accepted ones to a detector in a fresh engine
// and feeds it their path points. A GestureFileError is a normal end of the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietOnce();
  std::vector<Nubbly::GestureDefinitionRef> gestures;
  try {
    gestures = Nubbly::ParseGestureDefinitions(fuzz::Text(data, size), "fuzz-gestures.json", RAGBRAWL_ASSET_DIR "/gestures");
  } catch (const Nubbly::GestureFileError&) {
    return 0;
  }
  Engine engine;
  auto* detector = engine.scene().CreateObject("Detector")->AddComponent<Nubbly::ContinuousJoystickGestureChecker>();
  detector->gesturesToDetect = gestures;
  // The paths run back to back without a reset, so the end of one leads straight into the next.
  for (const auto& g : gestures)
    for (const Vector2& p : g->gesturePath) detector->UpdateCheck(p.x, p.y);
  return 0;
}
