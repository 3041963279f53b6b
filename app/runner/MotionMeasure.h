#pragma once
// Reads a full-pose trace (see PoseTrace.h) and computes the figures by which we
// judge how the fighters move: torso lean while standing, foot lift and planted
// foot slide while walking, how knocked-out fighters come to rest, how living
// fighters get up, joint stretch and limits, floor penetration and what the
// winner does after the fight. Every tool and test computes them here, so a
// figure means the same thing wherever it is quoted.
#include <array>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Prelude.h"

class PoseTraceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TracedShape {
  enum class Type { None, Box, Sphere, Capsule } type = Type::None;
  float size[3] = {0, 0, 0};  // box full extents; sphere radius; capsule radius, height, direction
  Vector3 center{0, 0, 0};
  Quaternion q = IdentityQuat();  // in the body's frame
  std::vector<TracedShape> extra;  // further colliders of the same body (a hand on a forearm)
};

struct TracedPose {
  bool present = false;
  Vector3 p{0, 0, 0};
  Quaternion q = IdentityQuat();
};

struct TracedFighterState {
  bool present = false;
  bool dead = false;
  float health = 1.0f;
};

struct TracedJoint {
  enum class Type { Configurable, Fixed, Hinge } type = Type::Configurable;
  int body = -1;       // body index
  int connected = -1;  // -1: the world
  Vector3 anchor{0, 0, 0}, connectedAnchor{0, 0, 0};
  Vector3 axis{1, 0, 0}, secondaryAxis{0, 1, 0};
  Quaternion rest = IdentityQuat();
  int angularMotion[3] = {2, 2, 2};
  int linearMotion[3] = {2, 2, 2};
  float limits[4] = {0, 0, 0, 0};  // low X, high X, Y, Z in degrees
};

struct TracedFighter {
  std::string name, tag;
  std::unordered_map<std::string, int> parts;  // role -> body index
  int Part(const std::string& role) const {
    auto it = parts.find(role);
    return it == parts.end() ? -1 : it->second;
  }
};

struct PoseTrace {
  struct Frame {
    double t = 0;
    Vector2 stick{0, 0};
    std::vector<TracedPose> bodies;           // by body index
    std::vector<TracedFighterState> fighters;  // by fighter index
    // Joints whose angular motions differ from their TracedJoint's in this frame.
    std::vector<std::pair<int, std::array<int, 3>>> motions;  // joint index, motions
  };
  std::string source;
  std::vector<std::string> bodyNames;
  std::vector<TracedShape> shapes;  // by body index
  std::vector<TracedFighter> fighters;
  std::vector<TracedJoint> joints;
  std::vector<Frame> frames;

  int BodyIndex(const std::string& name) const;

  // One trace per level load in the file (a reload starts a new part, named
  // "source#2" and so on). Throws PoseTraceError naming the source, the line and the reason.
  static std::vector<PoseTrace> ReadAll(std::istream& in, const std::string& source);
  static std::vector<PoseTrace> ReadFile(const std::string& path);

 private:
  friend struct PoseTraceBuilderAccess;
  std::unordered_map<std::string, int> bodyIds_;
};

struct MotionSettings {
  float floorY = 0.0f;           // height of the floor the fighters stand on
  double settleSeconds = 1.5;    // stick at rest this long before standing counts as idle
  double gaitSkipSeconds = 0.5;  // start of a walk left out (the first step from standing)
  float contactHeight = 0.015f;  // a foot whose lowest point is below this touches the floor
  double getUpSeconds = 3.0;     // a knock-down counts as got up within this time
  double restAfterDownSeconds = 2.0;  // a knocked-out fighter must be at rest this long after going down
  float restSpeed = 0.3f;        // metres per second
  // A knocked-out fighter's bodies' speeds are taken over this long. Frames
  // (60 a second) and physics steps (50) do not line up: in five frames of six
  // a body moves one step's way, in the sixth not at all, so a speed taken
  // from one frame to the next reads 1.2 times too high, or zero. A tenth of a
  // second holds a whole number of both.
  double speedWindow = 0.1;
  double winnerSeconds = 10.0;   // the winner is watched this long after the fight
  double winnerRestWindow = 0.25;  // its pelvis's speed is taken over this long
  float deepPenetration = 0.02f;   // frames with a collider deeper than this below the floor are counted
  float limitToleranceDeg = 5.0f;  // a joint farther than this past a limit counts as past it
};

struct GaitFigures {
  double seconds = 0;
  int steps[2] = {0, 0};              // swings of the right and the left foot
  float minLift[2] = {0, 0};          // metres, lowest of the swings (0 with no swing)
  float meanLift[2] = {0, 0};
  float maxSlide[2] = {0, 0};         // metres, largest move of a planted foot during one contact
  float meanLeanDeg = 0, maxLeanDeg = 0;  // torso lean, forward positive; max keeps its sign
  // Mean lift of the higher-lifting foot over that of the other (1 = even).
  float LiftRatio() const;
};

struct KnockOutFigures {
  double downAt = 0;
  double observedSeconds = 0;  // how long the trace shows it after going down
  double restAfter = 0;        // seconds from going down until every body stayed slower than restSpeed
  float maxSpeedAfterRest = 0; // fastest body after restAfterDownSeconds
  float maxPelvisAfterRest = 0;  // highest pelvis after restAfterDownSeconds (above the floor)
  double restWithin = 0;       // the settings' restAfterDownSeconds
  // At rest within restWithin of going down; only known once the trace shows
  // it that long (a shorter watch, cut by a level reload or the end of the
  // run, is watched too briefly to tell).
  bool WatchedBriefly() const { return observedSeconds < restWithin; }
  bool AtRestInTime() const { return !WatchedBriefly() && restAfter <= restWithin; }
};

struct WinnerFigures {
  double observedSeconds = 0;
  float drift = 0;              // largest horizontal distance of the pelvis from where it stood
  float maxPelvisHeight = 0;
  // When the fight ends with the winner still moving (pushed, running in,
  // landing from a jump), when it first stands still (pelvis slower than
  // restSpeed over winnerRestWindow), and how far it moves from there on.
  bool cameToRest = false;
  double restAfter = 0;         // seconds after the end of the fight
  float driftAfterRest = 0;
};

struct FighterFigures {
  std::string name, tag;
  double idleSeconds = 0;
  float idleLeanMeanDeg = 0, idleLeanMaxDeg = 0;
  GaitFigures forward, backward;
  std::optional<KnockOutFigures> knockOut;
  int knockDowns = 0, gotUpInTime = 0;
  double lyingSeconds = 0, livingSeconds = 0, longestDownSeconds = 0;
  float handStretch = 0;    // metres, largest distance of a hand from its forearm anchor
  float jointStretch = 0;   // metres, the same for every other joint with locked linear motion
  std::string stretchJoint;
  float penetration = 0;    // metres below the floor, deepest point of any body
  int deepFrames = 0;       // frames with some collider deeper than the settings' deepPenetration
  float deepFrom = 0;       // that depth
  float limitExcessDeg = 0; // largest angle past a joint limit
  std::string limitJoint;
  float limitToleranceDeg = 0;  // the settings' limitToleranceDeg
  int limitFrames = 0;          // frames with a limited joint measured
  int framesPastLimit = 0;      // of them, frames with a joint more than limitToleranceDeg past
  std::optional<WinnerFigures> winner;
};

struct MotionFigures {
  std::string source;
  double seconds = 0;
  std::vector<FighterFigures> fighters;
};

MotionFigures MeasureMotion(const PoseTrace& trace, const MotionSettings& settings = {});

// The figures of several traces folded into one line per criterion: the worst
// case of each, and the knock-downs counted over all.
struct MotionSummary {
  int traces = 0;
  double idleSeconds = 0;
  float idleLeanMaxDeg = 0;
  double forwardSeconds = 0, backwardSeconds = 0;
  float forwardMinLift[2] = {0, 0}, forwardLiftRatio = 0, forwardMaxSlide = 0, forwardMaxLeanDeg = 0;
  float backwardMinLift[2] = {0, 0}, backwardMaxSlide = 0, backwardMaxLeanDeg = 0;
  int knockOuts = 0;
  float knockOutMaxSpeed = 0, knockOutMaxPelvis = 0;
  double knockOutLongestRest = 0;
  double knockOutShortestObserved = 0;
  int knockOutsAtRestInTime = 0, knockOutsWatchedBriefly = 0;
  double knockOutRestWithin = 0;
  int knockDowns = 0, gotUpInTime = 0;
  double lyingSeconds = 0, livingSeconds = 0, longestDownSeconds = 0;
  float handStretch = 0, jointStretch = 0, penetration = 0, limitExcessDeg = 0;
  int deepFrames = 0;  // summed over the fighters
  float deepFrom = 0;
  std::string limitJoint, stretchJoint;
  float limitToleranceDeg = 0;
  int limitFrames = 0, framesPastLimit = 0;
  int winners = 0;
  float winnerMaxDrift = 0, winnerMaxPelvis = 0;
  double winnerShortestObserved = 0;
  // A winner still moving when its watch ends counts as never at rest only
  // when it was watched kWinnerRestWatch seconds or more (a watch cut short by
  // a level reload or the end of the run proves nothing).
  static constexpr double kWinnerRestWatch = 4.0;
  int winnersNeverAtRest = 0;
  int winnersWatchedBriefly = 0;  // still moving when a watch shorter than that ended
  double winnerLongestToRest = 0;
  float winnerMaxDriftAfterRest = 0;
  float GotUpFraction() const { return knockDowns ? float(gotUpInTime) / float(knockDowns) : 1.0f; }
  float LyingFraction() const { return livingSeconds > 0 ? float(lyingSeconds / livingSeconds) : 0.0f; }
  float PastLimitFraction() const { return limitFrames ? float(framesPastLimit) / float(limitFrames) : 0.0f; }
};

MotionSummary Summarize(const std::vector<MotionFigures>& all);

std::string MotionFiguresJson(const MotionFigures& f);
std::string MotionSummaryText(const MotionSummary& s);
std::string MotionSummaryJson(const MotionSummary& s);
