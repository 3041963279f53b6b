// Drawing alone: one window frame of the arena (solids, HUD, panels, the copy
// to the window) at 1280x720 after 2 s of the bot's fight, on whatever OpenGL
// the display offers (Mesa's software renderer under Xvfb). Target: 60 frames
// per second, i.e. at most 16.7 ms per frame. Run it under a display, e.g.
// `xvfb-run -a -s "-screen 0 1600x900x24" build/bin/ragbrawl-bench --benchmark_filter=Draw`.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "engine/Log.h"
#include "engine/Prelude.h"
#include "viewer/Viewer.h"

namespace {

void BM_DrawArenaFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  Log::SetMinimumLevel(LogLevel::Error);
  viewer::ViewerOptions o;
  o.hidden = true;
  o.vsync = false;
  o.seconds = 2.0;
  o.fight.input = "bot";
  o.fight.maxSeconds = 10;
  std::unique_ptr<viewer::Viewer> v;
  try {
    v = std::make_unique<viewer::Viewer>(o);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  while (v->Frame()) {
  }
  double wall = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    v->DrawOnly();
    glFinish();  // the frame is done only when the renderer has drawn it
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double perFrame = wall / static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = perFrame * 1e3;
  state.counters["fps"] = perFrame > 0 ? 1.0 / perFrame : 0;
  state.counters["width"] = v->width();
  state.counters["height"] = v->height();
}
BENCHMARK(BM_DrawArenaFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
