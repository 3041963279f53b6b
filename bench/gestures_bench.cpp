// Per-call cost of the continuous gesture detector with 32 configured gestures:
// a resting stick (the common frame) and a call that enters a new node (history
// search against every candidate). Heap allocations per call come from the
// bench program's allocation counter.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/NubblyInput.h"

namespace {

using Nubbly::ContinuousJoystickGestureChecker;
using Nubbly::JoystickGestureDefinition;
using Nubbly::Utilities::NubblyInput;

// 32 gestures over outer and inner nodes; none of them contains the inner-up /
// outer-up pair that the node-entering benchmark alternates between, so every
// call searches the full candidate list without ever matching.
std::vector<Nubbly::GestureDefinitionRef> ThirtyTwoGestures() {
  const auto& n = NubblyInput::NodeTable();
  // Indices into the table: 1 oL, 2 oR, 4 oD, 5 oUL, 6 oUR, 7 oDL, 8 oDR, 9 L, 10 R, 12 D, 13 UL, 14 UR, 15 DL, 16 DR.
  const int ring[] = {2, 8, 4, 7, 1, 5, 6};  // outer ring without up
  const int inner[] = {10, 16, 12, 15, 9, 13, 14};
  std::vector<Nubbly::GestureDefinitionRef> out;
  for (int g = 0; g < 32; ++g) {
    auto d = std::make_shared<JoystickGestureDefinition>();
    d->gestureName = "Gesture " + std::to_string(g);
    const int length = 3 + g % 4;
    const int* nodes = g % 2 ? ring : inner;
    for (int i = 0; i < length; ++i) d->gesturePath.push_back(n[static_cast<std::size_t>(nodes[(g / 2 + i) % 7])]);
    out.push_back(d);
  }
  return out;
}

std::unique_ptr<ContinuousJoystickGestureChecker> MakeDetector() {
  auto d = std::make_unique<ContinuousJoystickGestureChecker>();
  d->gesturesToDetect = ThirtyTwoGestures();
  d->debug = false;
  d->Awake();
  return d;
}

void BM_GestureDetectorResting(benchmark::State& state) {
  Engine engine;  // the detector reads the frame time from the running engine
  engine.clock().deltaTime = 1.0f / 60.0f;
  auto detector = MakeDetector();
  const Vector2 at = NubblyInput::NodeOuterLeft();
  detector->UpdateCheck(at.x, at.y);  // enter the node once
  const std::uint64_t before = AllocCounter::count();
  for (auto _ : state) {
    detector->UpdateCheck(at.x, at.y);
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(AllocCounter::count() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_GestureDetectorResting);

void BM_GestureDetectorEnterNode(benchmark::State& state) {
  Engine engine;
  engine.clock().deltaTime = 1.0f / 60.0f;
  auto detector = MakeDetector();
  const Vector2 a = NubblyInput::NodeInnerUp();
  const Vector2 b = NubblyInput::NodeOuterUp();
  for (int i = 0; i < 20; ++i) detector->UpdateCheck(i % 2 ? a.x : b.x, i % 2 ? a.y : b.y);  // fill the history
  bool flip = false;
  const std::uint64_t before = AllocCounter::count();
  for (auto _ : state) {
    const Vector2 p = flip ? a : b;
    flip = !flip;
    detector->UpdateCheck(p.x, p.y);
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(AllocCounter::count() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_GestureDetectorEnterNode);

}  // namespace

// The bench program's entry point unless another bench file (or a shared main)
// provides a strong one.
__attribute__((weak)) int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
