// The motion figures computed from small made-up pose traces whose answers are
// known, so a wrong sign, unit or frame in the measuring shows up here and not
// as a mysterious figure on a real fight.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/runner/MotionMeasure.h"

namespace {

using nlohmann::json;

json V(const Vector3& v) { return json::array({v.x, v.y, v.z}); }
json Q(const Quaternion& q) { return json::array({q.x, q.y, q.z, q.w}); }

// A fighter "F" of boxes: pelvis, body, two feet, a forearm and a hand, posed per frame.
struct Pose {
  Vector3 pelvis{0, 0.94f, 0};
  Quaternion pelvisQ = IdentityQuat();
  Quaternion bodyQ = IdentityQuat();
  Vector3 body{0, 1.27f, 0};
  Vector3 feet[2] = {{0.1f, 0.04f, 0.1f}, {-0.1f, 0.04f, -0.1f}};
  Quaternion handQ = IdentityQuat();
  Vector3 hand{0.24f, 0.85f, 0};
  Vector3 forearm{0.24f, 1.03f, 0};
  Quaternion forearmQ = IdentityQuat();
  Vector2 stick{0, 0};
  bool dead = false;
};

json Box(const std::string& name, const Vector3& p, const Quaternion& q, const Vector3& size) {
  return {{"name", name}, {"p", V(p)}, {"q", Q(q)}, {"shape", "box"}, {"size", V(size)}, {"center", V(Vector3(0))}};
}

json Frame(double t, const Pose& p, bool header) {
  json line;
  line["t"] = t;
  line["stick"] = json::array({p.stick.x, p.stick.y});
  line["bodies"] = json::array({Box("F/Pelvis", p.pelvis, p.pelvisQ, {0.3f, 0.16f, 0.2f}),
                                Box("F/Body", p.body, p.bodyQ, {0.32f, 0.48f, 0.2f}),
                                Box("F/RightFoot", p.feet[0], IdentityQuat(), {0.1f, 0.08f, 0.24f}),
                                Box("F/LeftFoot", p.feet[1], IdentityQuat(), {0.1f, 0.08f, 0.24f}),
                                Box("F/LowerRightArm", p.forearm, p.forearmQ, {0.08f, 0.26f, 0.08f}),
                                Box("F/RightHand", p.hand, p.handQ, {0.09f, 0.09f, 0.09f})});
  line["fighters"] = json::array({{{"name", "F"}, {"tag", "Player"}, {"dead", p.dead}, {"health", 1}}});
  if (header) {
    line["rig"] = json::array({{{"fighter", "F"},
                                {"tag", "Player"},
                                {"parts",
                                 {{"Body", "F/Body"},
                                  {"Pelvis", "F/Pelvis"},
                                  {"RightFoot", "F/RightFoot"},
                                  {"LeftFoot", "F/LeftFoot"},
                                  {"LowerRightArm", "F/LowerRightArm"},
                                  {"RightHand", "F/RightHand"}}}}});
    // An elbow-like hinge on the hand (twist -150..5 about X) and a rigid hand anchor.
    line["joints"] = json::array({{{"body", "F/RightHand"},
                                   {"connected", "F/LowerRightArm"},
                                   {"type", "configurable"},
                                   {"anchor", V({0, 0, 0})},
                                   {"connectedAnchor", V({0, -0.18f, 0})},
                                   {"axis", V({1, 0, 0})},
                                   {"secondaryAxis", V({0, 1, 0})},
                                   {"rest", Q(IdentityQuat())},
                                   {"angularMotion", {1, 1, 1}},
                                   {"linearMotion", {0, 0, 0}},
                                   {"limits", {-150, 5, 30, 5}}}});
  }
  return line;
}

struct TraceText {
  std::ostringstream out;
  double t = 0;
  bool first = true;
  void Add(const Pose& p, const json& motions = nullptr) {
    t += 1.0 / 60.0;
    json line = Frame(t, p, first);
    if (!motions.is_null()) line["motions"] = motions;
    out << line.dump() << "\n";
    first = false;
  }
  std::vector<PoseTrace> Read() {
    std::istringstream in(out.str());
    return PoseTrace::ReadAll(in, "made-up");
  }
  MotionFigures Measure() { return MeasureMotion(Read().at(0)); }
};

TEST(MotionMeasure, IdleLeanIsSignedTowardTheFacingAndWaitsForTheStickToSettle) {
  struct Case {
    float tiltAboutX;  // degrees; a positive turn about X takes the body's up toward +Z
    float pelvisYaw;   // 0 faces +Z, 180 faces -Z
    float expectLean;  // forward positive
  };
  const Case cases[] = {{10, 0, 10}, {-10, 0, -10}, {10, 180, -10}, {0, 0, 0}};
  for (const Case& c : cases) {
    TraceText trace;
    Pose p;
    p.bodyQ = AngleAxis(c.tiltAboutX, {1, 0, 0});
    p.pelvisQ = AngleAxis(c.pelvisYaw, {0, 1, 0});
    for (int i = 0; i < 180; ++i) trace.Add(p);  // 3 s standing
    const MotionFigures m = trace.Measure();
    ASSERT_EQ(m.fighters.size(), 1u);
    EXPECT_NEAR(m.fighters[0].idleLeanMaxDeg, c.expectLean, 0.05f) << c.tiltAboutX << " " << c.pelvisYaw;
    // The first 1.5 s count as settling.
    EXPECT_NEAR(m.fighters[0].idleSeconds, 1.5, 0.05);
  }
}

TEST(MotionMeasure, WalkingCountsEachFootsStepsLiftAndPlantedSlide) {
  TraceText trace;
  Pose p;
  p.stick = {1, 0};
  // The right foot lifts 8 cm every half second; the left lifts 4 cm and slides 10 cm while down.
  for (int i = 0; i < 300; ++i) {
    const double t = (i + 1) / 60.0;
    const double phase = std::fmod(t, 0.5);
    p.feet[0].y = 0.04f + (phase < 0.2 ? float(0.08 * std::sin(phase / 0.2 * math::kPi)) : 0.0f);
    const double phaseL = std::fmod(t + 0.25, 0.5);
    p.feet[1].y = 0.04f + (phaseL < 0.2 ? float(0.04 * std::sin(phaseL / 0.2 * math::kPi)) : 0.0f);
    if (phaseL >= 0.2) p.feet[1].z = -0.1f + float((phaseL - 0.2) / 0.3 * 0.1);
    trace.Add(p);
  }
  const GaitFigures g = trace.Measure().fighters.at(0).forward;
  EXPECT_NEAR(g.seconds, 4.5, 0.05);  // the first half second of a walk is left out
  EXPECT_GE(g.steps[0], 8);
  EXPECT_GE(g.steps[1], 8);
  EXPECT_NEAR(g.minLift[0], 0.08f, 0.005f);
  EXPECT_NEAR(g.minLift[1], 0.04f, 0.005f);
  EXPECT_NEAR(g.LiftRatio(), 2.0f, 0.15f);
  EXPECT_NEAR(g.maxSlide[0], 0.0f, 1e-4f);
  EXPECT_NEAR(g.maxSlide[1], 0.1f, 0.01f);

  // The same stick pushing away from the facing is a backward walk.
  TraceText back;
  p.pelvisQ = AngleAxis(180, {0, 1, 0});
  for (int i = 0; i < 120; ++i) back.Add(p);
  const FighterFigures f = back.Measure().fighters.at(0);
  EXPECT_GT(f.backward.seconds, 1.0);
  EXPECT_EQ(f.forward.seconds, 0.0);
}

TEST(MotionMeasure, KnockOutRestAndKnockDownGetUpTimes) {
  TraceText trace;
  Pose p;
  for (int i = 0; i < 60; ++i) trace.Add(p);  // 1 s standing
  // Knocked down: lying flat (pelvis level with the body) for 2 s, then up again.
  Pose lying = p;
  lying.pelvis.y = 0.15f;
  lying.body = {0, 0.15f, 0.4f};
  for (int i = 0; i < 120; ++i) trace.Add(lying);
  for (int i = 0; i < 60; ++i) trace.Add(p);
  // Knocked out: down and dead, the hand still swinging for 1.5 s, then still.
  Pose ko = lying;
  ko.dead = true;
  for (int i = 0; i < 300; ++i) {
    ko.hand.z = i < 90 ? 0.3f * std::sin(float(i) * 0.5f) : ko.hand.z;
    trace.Add(ko);
  }
  const FighterFigures f = trace.Measure().fighters.at(0);
  EXPECT_EQ(f.knockDowns, 1);
  EXPECT_EQ(f.gotUpInTime, 1);
  EXPECT_NEAR(f.longestDownSeconds, 2.0, 0.05);
  ASSERT_TRUE(f.knockOut.has_value());
  EXPECT_NEAR(f.knockOut->downAt, 4.0, 0.05);
  EXPECT_NEAR(f.knockOut->restAfter, 1.5, 0.05);
  EXPECT_LT(f.knockOut->maxSpeedAfterRest, 1e-3f);
  EXPECT_NEAR(f.knockOut->maxPelvisAfterRest, 0.15f, 1e-3f);
  EXPECT_NEAR(f.lyingSeconds, 2.0, 0.05);  // dead time is not living time
}

// A fighter lying flat: one frame alive, then knocked out (dead) from the next frame on.
Pose KnockOut(TraceText& trace) {
  Pose ko;
  ko.pelvis.y = 0.15f;
  ko.body = {0, 0.15f, 0.4f};
  trace.Add(ko);
  ko.dead = true;
  return ko;
}

// Whether a knock-out came to rest within 2 s, counted over fights: a body
// still moving past 2 s is a miss, and a trace that ends before 2 s cannot
// tell either way.
TEST(MotionMeasure, KnockOutsAtRestWithinTwoSecondsAreCountedAndShown) {
  struct Case {
    int swingFrames;     // the hand still swings this long after going down
    int watchedFrames;   // the trace shows this long after going down
    bool inTime, brief;
  };
  const Case cases[] = {{90, 300, true, false},    // still by 1.5 s
                        {150, 300, false, false},  // still by 2.5 s
                        {0, 300, true, false},     // still at once
                        {30, 90, false, true}};    // still by 0.5 s, but watched only 1.5 s
  std::vector<MotionFigures> all;
  for (const Case& c : cases) {
    TraceText trace;
    Pose ko = KnockOut(trace);
    for (int i = 0; i < c.watchedFrames; ++i) {
      if (i < c.swingFrames) ko.hand.z = 0.3f * std::sin(float(i) * 0.5f);
      trace.Add(ko);
    }
    all.push_back(trace.Measure());
    const KnockOutFigures& k = *all.back().fighters.at(0).knockOut;
    EXPECT_EQ(k.AtRestInTime(), c.inTime) << c.swingFrames << " " << c.watchedFrames << " rest " << k.restAfter;
    EXPECT_EQ(k.WatchedBriefly(), c.brief) << c.swingFrames << " " << c.watchedFrames;
  }
  const MotionSummary s = Summarize(all);
  EXPECT_EQ(s.knockOuts, 4);
  EXPECT_EQ(s.knockOutsAtRestInTime, 2);
  EXPECT_EQ(s.knockOutsWatchedBriefly, 1);
  EXPECT_NE(MotionSummaryText(s).find("    at rest within 2.0 s: 2 of 4 (1 watched too briefly)\n"), std::string::npos)
      << MotionSummaryText(s);
  const json j = json::parse(MotionSummaryJson(s));
  EXPECT_EQ(j["knock_outs"]["at_rest_in_time"], 2);
  EXPECT_EQ(j["knock_outs"]["watched_briefly"], 1);
}

// Frames (60 a second) and physics steps (50) do not line up: a body creeping
// at a steady speed moves one step's way in five frames of six and not at all
// in the sixth. Its speed is what it covers over time, not what one frame
// shows: 1.2 times too high in most frames.
TEST(MotionMeasure, AKnockedOutBodyCreepingInPhysicsStepsIsMeasuredAtItsTrueSpeed) {
  struct Case {
    float speed;  // metres per second, along the floor
    bool atRest;
  };
  for (const Case& c : {Case{0.27f, true}, Case{0.33f, false}}) {
    TraceText trace;
    Pose ko = KnockOut(trace);
    double stepped = 0;  // physics time simulated so far
    for (int i = 1; i <= 300; ++i) {
      const double frameEnd = i / 60.0;
      while (stepped + 0.02 <= frameEnd + 1e-9) {
        stepped += 0.02;
        ko.forearm.z += c.speed * 0.02f;
        ko.hand.z += c.speed * 0.02f;
      }
      trace.Add(ko);
    }
    const KnockOutFigures k = *trace.Measure().fighters.at(0).knockOut;
    EXPECT_EQ(k.AtRestInTime(), c.atRest) << c.speed << " m/s: at rest after " << k.restAfter;
    EXPECT_NEAR(k.maxSpeedAfterRest, c.speed, 0.01f) << c.speed;
  }
}

TEST(MotionMeasure, HandStretchAndJointLimitExcess) {
  TraceText trace;
  Pose p;
  trace.Add(p);
  // The hand pulled 3 cm off its anchor, and turned 20 degrees past the +5 degree twist limit.
  Pose bent = p;
  bent.hand.z += 0.03f;
  bent.handQ = AngleAxis(25, {1, 0, 0});
  trace.Add(bent);
  // Inside the limits, by the other sign of twist.
  Pose inside = p;
  inside.handQ = AngleAxis(-100, {1, 0, 0});
  trace.Add(inside);
  const FighterFigures f = trace.Measure().fighters.at(0);
  EXPECT_NEAR(f.limitExcessDeg, 20.0f, 0.1f);
  EXPECT_EQ(f.limitJoint, "F/RightHand twist");
  EXPECT_NEAR(f.handStretch, 0.03f, 1e-4f);
  EXPECT_EQ(f.limitFrames, 3);
  EXPECT_EQ(f.framesPastLimit, 1);
}

// Frames with a joint more than the tolerance past a limit, over the fighter's
// frames: 3 and 7 degrees past in one trace, 20 in another; the summary adds them up.
TEST(MotionMeasure, FramesPastALimitAreCountedOverAllTraces) {
  std::vector<MotionFigures> all;
  for (const std::vector<float>& twists : {std::vector<float>{0, 8, 12, 0}, std::vector<float>{25, 0}}) {
    TraceText trace;
    for (float twist : twists) {
      Pose p;
      p.handQ = AngleAxis(twist, {1, 0, 0});
      trace.Add(p);
    }
    all.push_back(trace.Measure());
  }
  EXPECT_EQ(all[0].fighters.at(0).framesPastLimit, 1);
  const MotionSummary s = Summarize(all);
  EXPECT_EQ(s.limitFrames, 6);
  EXPECT_EQ(s.framesPastLimit, 2);
  EXPECT_NE(MotionSummaryText(s).find("    more than 5.0 deg past: 2 of 6 frames (33.33 %)\n"), std::string::npos)
      << MotionSummaryText(s);
  const json j = json::parse(MotionSummaryJson(s));
  EXPECT_EQ(j["frames_past_limit"], 2);
  EXPECT_EQ(j["limit_frames"], 6);
}

// The game frees a joint's twist (a strike), turns it past its limit and limits
// it again there: what it stood out when limited again is excused while it
// comes back; going farther out again counts.
TEST(MotionMeasure, AJointLimitedAgainOutsideItsRangeCountsOnlyGoingFartherOut) {
  TraceText trace;
  Pose p;
  trace.Add(p);
  const json freeTwist = {{"F/RightHand", {2, 1, 1}}};
  for (float twist : {60.0f, 50.0f, 30.0f, 40.0f, 0.0f}) {
    Pose q = p;
    q.handQ = AngleAxis(twist, {1, 0, 0});
    trace.Add(q, twist == 60.0f ? freeTwist : json(nullptr));
  }
  const FighterFigures f = trace.Measure().fighters.at(0);
  EXPECT_NEAR(f.limitExcessDeg, 10.0f, 0.1f);  // 35 past after coming back to 25
  EXPECT_EQ(f.limitJoint, "F/RightHand twist");
  EXPECT_EQ(f.framesPastLimit, 1);  // only the frame going farther out
}

TEST(MotionMeasure, FloorPenetrationOfTheDeepestCorner) {
  TraceText trace;
  Pose p;
  p.feet[0].y = 0.02f;  // box 8 cm high: its bottom 2 cm below the floor
  trace.Add(p);
  EXPECT_NEAR(trace.Measure().fighters.at(0).penetration, 0.02f, 1e-4f);
}

// Frames deeper than 2 cm are counted once each, however many colliders are in
// that deep; the worst frame gives the depth.
TEST(MotionMeasure, FramesDeeperThanTwoCentimetresAreCounted) {
  TraceText trace;
  // The bottom of each 8 cm foot box this far below the floor, frame by frame.
  const float depths[][2] = {{0.01f, 0}, {0.025f, 0}, {0.03f, 0.021f}, {0.019f, 0.015f}, {0, 0}, {0, 0.022f}};
  for (const auto& d : depths) {
    Pose p;
    p.feet[0].y = 0.04f - d[0];
    p.feet[1].y = 0.04f - d[1];
    trace.Add(p);
  }
  const FighterFigures f = trace.Measure().fighters.at(0);
  EXPECT_NEAR(f.penetration, 0.03f, 1e-4f);
  EXPECT_EQ(f.deepFrames, 3);
  const MotionSummary s = Summarize({trace.Measure(), trace.Measure()});
  EXPECT_EQ(s.deepFrames, 6);
}

// A hand that is a further collider of the forearm body counts as much as the
// forearm's own: here its sphere, 0.3 m down the forearm's (turned) frame, is 3 cm into the floor.
TEST(MotionMeasure, FloorPenetrationCountsEveryColliderOfABody) {
  Pose p;
  p.forearm = {0.24f, 0.5f, 0};
  p.forearmQ = AngleAxis(180, {0, 0, 1});  // upside down: the body frame's +Y points down
  json line = Frame(1.0 / 60, p, true);
  for (json& b : line["bodies"])
    if (b["name"] == "F/LowerRightArm")
      b["extra"] = json::array({{{"shape", "sphere"}, {"size", {0.05f}}, {"center", V({0, 0.48f, 0})}, {"q", Q(IdentityQuat())}}});
  std::istringstream in(line.dump() + "\n");
  const MotionFigures m = MeasureMotion(PoseTrace::ReadAll(in, "made-up").at(0));
  EXPECT_NEAR(m.fighters.at(0).penetration, 0.03f, 1e-4f);
}

// Two fighters, the player and an enemy, as pelvis and trunk: the enemy falls
// dead and the player, still moving when it ends, coasts 1 m to a stop; then,
// standing, it walks off 2 m unless `stays`. With `hops` the player is 0.6 s
// into a straight-up hop of 0.6 s instead, and lands where it took off.
std::vector<PoseTrace> EndOfFight(bool stays, bool hops = false) {
  std::ostringstream out;
  auto fighter = [](const std::string& n, const std::string& tag, bool dead) {
    return json{{"name", n}, {"tag", tag}, {"dead", dead}, {"health", dead ? 0 : 1}};
  };
  for (int i = 0; i < 900; ++i) {
    const double t = (i + 1) / 60.0, after = t - 1.0;  // the enemy is down from 1 s on
    // Coasting 2 m/s slowing to a stop over 1 s (1 m), still for 2 s, then 1 m/s for 2 s.
    double z = after <= 0 ? 2.0 * after : after < 1 ? 2.0 * after - after * after : 1.0;
    if (!stays && after > 3) z += std::min(after - 3, 2.0);
    Vector3 pelvis(0, 0.94f, float(z));
    if (hops) {
      const double air = after + 0.3;  // seconds into the hop, 0.6 s long
      pelvis = Vector3(0, 0.94f + (air > 0 && air < 0.6 ? float(4.9 * air * (0.6 - air)) : 0.0f), 0);
    }
    json line = {{"t", t},
                 {"stick", {0, 0}},
                 {"bodies", json::array({Box("P/Pelvis", pelvis, IdentityQuat(), {0.3f, 0.16f, 0.2f}),
                                         Box("P/Body", pelvis + Vector3(0, 0.33f, 0), IdentityQuat(), {0.32f, 0.48f, 0.2f}),
                                         Box("E/Pelvis", {0, 0.15f, 3}, IdentityQuat(), {0.3f, 0.16f, 0.2f}),
                                         Box("E/Body", {0, 0.15f, 3.4f}, IdentityQuat(), {0.32f, 0.48f, 0.2f})})},
                 {"fighters", json::array({fighter("P", "Player", false), fighter("E", "Enemy", after >= 0)})}};
    if (i == 0)
      line["rig"] = json::array({{{"fighter", "P"}, {"tag", "Player"}, {"parts", {{"Pelvis", "P/Pelvis"}, {"Body", "P/Body"}}}},
                                 {{"fighter", "E"}, {"tag", "Enemy"}, {"parts", {{"Pelvis", "E/Pelvis"}, {"Body", "E/Body"}}}}});
    out << line.dump() << "\n";
  }
  std::istringstream in(out.str());
  return PoseTrace::ReadAll(in, "made-up");
}

TEST(MotionMeasure, TheWinnerIsWatchedFromTheEndOfTheFightAndFromWhereItFirstStandsStill) {
  for (bool stays : {true, false}) {
    const MotionFigures m = MeasureMotion(EndOfFight(stays).at(0));
    ASSERT_TRUE(m.fighters.at(0).winner.has_value());
    EXPECT_FALSE(m.fighters.at(1).winner.has_value()) << "the loser is not watched";
    const WinnerFigures& w = *m.fighters.at(0).winner;
    EXPECT_NEAR(w.observedSeconds, 10.0, 0.02);
    EXPECT_NEAR(w.drift, stays ? 1.0f : 3.0f, 0.01f);
    EXPECT_NEAR(w.maxPelvisHeight, 0.94f, 1e-4f);
    // Slower than 0.3 m/s over a quarter of a second: late in the coast.
    ASSERT_TRUE(w.cameToRest);
    EXPECT_GT(w.restAfter, 0.8);
    EXPECT_LT(w.restAfter, 1.01);
    EXPECT_NEAR(w.driftAfterRest, stays ? 0.0f : 2.0f, 0.02f);
    const MotionSummary s = Summarize({m});
    EXPECT_EQ(s.winners, 1);
    EXPECT_EQ(s.winnersNeverAtRest, 0);
    EXPECT_FLOAT_EQ(s.winnerMaxDriftAfterRest, w.driftAfterRest);
  }
  // The top of a hop is no standing still: it stands once it has landed.
  const WinnerFigures hop = *MeasureMotion(EndOfFight(true, true).at(0)).fighters.at(0).winner;
  ASSERT_TRUE(hop.cameToRest);
  EXPECT_GT(hop.restAfter, 0.3);
  EXPECT_NEAR(hop.maxPelvisHeight, 0.94f + 4.9f * 0.09f, 0.01f);
}

// A winner still moving when its watch ends was never at rest only if it was
// watched long enough to tell; a watch cut short by a level reload is counted
// apart.
TEST(MotionMeasure, AWinnerStillMovingCountsAsNeverAtRestOnlyAfterAFullWatch) {
  struct Case {
    double watched;
    int never, brief;
  };
  for (const Case c : {Case{10.0, 1, 0}, Case{MotionSummary::kWinnerRestWatch, 1, 0}, Case{1.6, 0, 1}}) {
    MotionFigures m;
    FighterFigures f;
    f.winner = WinnerFigures{};
    f.winner->observedSeconds = c.watched;
    m.fighters.push_back(f);
    const MotionSummary s = Summarize({m});
    EXPECT_EQ(s.winnersNeverAtRest, c.never) << c.watched;
    EXPECT_EQ(s.winnersWatchedBriefly, c.brief) << c.watched;
  }
}

TEST(MotionMeasure, EachLevelLoadIsItsOwnTraceAndBadLinesNameTheirPlace) {
  TraceText trace;
  Pose p;
  for (int i = 0; i < 10; ++i) trace.Add(p);
  trace.first = true;  // the level reloaded: a new header
  for (int i = 0; i < 5; ++i) trace.Add(p);
  const std::vector<PoseTrace> parts = trace.Read();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].frames.size(), 10u);
  EXPECT_EQ(parts[1].frames.size(), 5u);
  EXPECT_EQ(parts[1].source, "made-up#2");

  std::istringstream bad(trace.out.str() + "{\"t\": 1, \"bodies\": 3}\n");
  try {
    PoseTrace::ReadAll(bad, "poses.jsonl");
    FAIL() << "a bad line was accepted";
  } catch (const PoseTraceError& e) {
    EXPECT_NE(std::string(e.what()).find("poses.jsonl:16:"), std::string::npos) << e.what();
  }
}

}  // namespace
