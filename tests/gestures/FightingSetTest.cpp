// The shipped fighting-game motions, drawn on the rim of the stick as a player
// would, are each recognised as themselves and as nothing else: the list order
// of the file keeps the longer motions from being reported as the shorter ones
// they contain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "gestures/ContinuousJoystickGestureChecker.h"
#include "gestures/GestureDefinitionLoader.h"
#include "GestureTestSupport.h"

namespace {

using Nubbly::ContinuousJoystickGestureChecker;
using Nubbly::JoystickGestureDefinition;

using Stroke = std::vector<Vector2>;

Stroke Arc(float fromDeg, float toDeg) {
  Stroke s;
  const int n = static_cast<int>(std::fabs(toDeg - fromDeg) / 7.5f);
  for (int i = 0; i <= n; ++i) {
    const float a = (fromDeg + (toDeg - fromDeg) * static_cast<float>(i) / static_cast<float>(n)) * math::kDeg2Rad;
    s.emplace_back(std::cos(a), std::sin(a));
  }
  return s;
}

Stroke Line(Vector2 from, Vector2 to, int steps = 8) {
  Stroke s;
  for (int i = 0; i <= steps; ++i) s.push_back(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
  return s;
}

Stroke Hold(Vector2 at, int frames) { return Stroke(static_cast<std::size_t>(frames), at); }

Stroke Join(std::initializer_list<Stroke> parts) {
  Stroke s;
  for (const Stroke& p : parts) s.insert(s.end(), p.begin(), p.end());
  return s;
}

struct Motion {
  const char* gesture;
  Stroke stroke;
};

TEST(FightingSet, EachMotionIsRecognisedAsItself) {
  const Vector2 O(0, 0), L(-1, 0), R(1, 0), D(0, -1), U(0, 1);
  const Motion motions[] = {
      {"Quarter Circle Forward", Join({Line(O, D), Arc(-90, 0)})},
      {"Quarter Circle Back", Join({Line(O, D), Arc(-90, -180)})},
      {"Half Circle Forward", Join({Line(O, L), Arc(180, 360)})},
      {"Half Circle Back", Join({Line(O, R), Arc(0, -180)})},
      {"Dragon Punch", Join({Line(O, R), Arc(0, -90), Arc(-90, -45)})},
      {"Reverse Dragon Punch", Join({Line(O, L), Arc(180, 270), Arc(270, 225)})},
      {"Full Circle", Join({Line(O, R), Arc(0, -360)})},
      {"Charge Back Forward", Join({Line(O, L), Hold(L, 60), Line(L, R, 12)})},
      {"Charge Down Up", Join({Line(O, D), Hold(D, 60), Line(D, U, 12)})},
  };
  const auto gestures = Nubbly::LoadGestureDefinitions(std::string(RAGBRAWL_ASSET_DIR) + "/gestures/fighting.json");
  ASSERT_EQ(gestures.size(), std::size(motions));
  for (const Motion& m : motions) {
    Engine engine;
    GestureFrameTime frame(1.0f / 60.0f);
    ContinuousJoystickGestureChecker detector;
    detector.debug = false;
    detector.gesturesToDetect = gestures;
    detector.Awake();
    std::vector<std::string> detected;
    detector.OnGestureDetected.Add([&](const JoystickGestureDefinition& g) { detected.push_back(g.gestureName); });
    // The motion, then let go of the stick and leave it at rest.
    const Stroke stroke = Join({m.stroke, Line(m.stroke.back(), O, 6), Hold(O, 70)});
    for (const Vector2& p : stroke) detector.UpdateCheck(p.x, p.y);
    EXPECT_EQ(detected, std::vector<std::string>{m.gesture}) << m.gesture;
  }
}

}  // namespace
