// Input scripts (CSV t,stick_x,stick_y,keys), replayed through the scripted driver.
#include "app/runner/InputScript.h"
#include "fuzz/FuzzSupport.h"

// Parses the input as a script and polls a scripted driver built from its rows. An
// InputScriptError is a normal end of the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietOnce();
  std::vector<InputRow> rows;
  try {
    rows = ParseInputScript(fuzz::Text(data, size), "fuzz-input.csv");
  } catch (const InputScriptError&) {
    return 0;
  }
  ScriptedInput input(rows);
  for (int frame = 0; frame < 8; ++frame) {
    InputFrame next;
    // The eight polls cover 0 to 1.75 s.
    input.Poll(next, frame * 0.25, frame);
  }
  return 0;
}
