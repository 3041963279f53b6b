// Recorded stick traces (CSV t,x,y) and the frame times a replay derives from them.
#include "fuzz/FuzzSupport.h"
#include "gestures/GestureDefinitionLoader.h"
#include "gestures/StickTrace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietOnce();
  try {
    const auto rows = Nubbly::ParseStickTrace(fuzz::Text(data, size), "fuzz-trace.csv");
    for (float dt : Nubbly::StickTraceFrameTimes(rows))
      if (!(dt >= 0 && dt <= Nubbly::kMaxStickTraceGap + 1)) __builtin_trap();  // a replay must end soon
  } catch (const Nubbly::GestureFileError&) {
  }
  return 0;
}
