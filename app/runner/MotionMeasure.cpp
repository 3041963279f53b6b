/*
 * Reads pose traces, one JSON object per line, and measures how the fighters move: lean, steps,
 * falls, joint stretch, limits and floor depth. Lines pass through TraceBuilder, which gives
 * bodies and fighters stable indices and closes a PoseTrace at each new level load. MeasureMotion
 * takes one trace, runs MeasureFighter per fighter and looks for the winner; Summarize folds many
 * results into worst cases and totals for the reports. The measuring code indexes frames without
 * bounds checks, so it needs traces that Finish has padded and that hold at least one frame.
 */
#include "app/runner/MotionMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

// ------------------------------------------------------------------ reading

namespace {

// Throws without a position; the callers catch it and add the source and line number.
Vector3 ReadVec(const json& j) {
  if (!j.is_array() || j.size() != 3) throw std::runtime_error("expected [x, y, z]");
  return Vector3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}
Quaternion ReadQuat(const json& j) {
  if (!j.is_array() || j.size() != 4) throw std::runtime_error("expected [x, y, z, w]");
  return Quat(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>());
}

// The meaning of size depends on the shape, as LowestPoint reads it: a box has its three full edge
// lengths, a sphere its radius, a capsule its radius, full height and axis index (0 to 2). Missing
// entries become 0, and an unknown shape name leaves the type at its default.
TracedShape ReadShape(const json& b) {
  TracedShape s;
  const std::string type = b.value("shape", "none");
  // The conditional makes a temporary copy in both cases; binding it to this reference keeps it
  // alive for the lambda below.
  const json& size = b.contains("size") ? b["size"] : json::array();
  auto at = [&](size_t i) { return i < size.size() ? size[i].get<float>() : 0.0f; };
  if (type == "box") s.type = TracedShape::Type::Box;
  else if (type == "sphere") s.type = TracedShape::Type::Sphere;
  else if (type == "capsule") s.type = TracedShape::Type::Capsule;
  for (size_t i = 0; i < 3; ++i) s.size[i] = at(i);
  if (b.contains("center")) s.center = ReadVec(b["center"]);
  return s;
}

// A body's collider and its further ones (`q` of a body line is the body's own
// rotation; of an extra collider, its rotation in the body's frame).
TracedShape ReadBodyShape(const json& b) {
  TracedShape s = ReadShape(b);
  if (b.contains("extra"))
    for (const json& e : b["extra"]) {
      TracedShape& x = s.extra.emplace_back(ReadShape(e));
      // Normalised because a rotation that isn't of unit length would scale the axes LowestPoint
      // turns with it.
      if (e.contains("q")) x.q = glm::normalize(ReadQuat(e["q"]));
    }
  return s;
}

}  // namespace

// Gives -1 for a name that no line of the trace mentioned; the map is filled at the end of
// TraceBuilder::Finish.
int PoseTrace::BodyIndex(const std::string& name) const {
  auto it = bodyIds_.find(name);
  return it == bodyIds_.end() ? -1 : it->second;
}

namespace {

// Builds one part of a trace (one level load) from its lines.
class TraceBuilder {
 public:
  // Feed lines in file order with AddLine, then call Finish once. Finish moves the trace out, so
  // the builder has to be replaced before it takes further lines.
  explicit TraceBuilder(std::string source) { trace_.source = std::move(source); }
  bool empty() const { return trace_.frames.empty(); }
  void AddLine(const json& j);
  PoseTrace Finish(int lineOfHeader);

 private:
  PoseTrace trace_;
  // The values index bodyNames, shapes and each frame's bodies, or the fighters and each frame's
  // fighter states. An index, once given, doesn't change within a part.
  std::unordered_map<std::string, int> bodyIds_, fighterIds_;
  // Kept as raw JSON until Finish, since a joint may name a body that first appears on a later
  // line. If several lines carry a list, the last one counts.
  json joints_;
  // Holds the frame's index, not a pointer, because the frame vector reallocates as it grows.
  struct Motion {
    size_t frame;
    std::string body;
    std::array<int, 3> motion;
  };
  std::vector<Motion> pendingMotions_;  // resolved once the joint list is read
};

int Find(const std::unordered_map<std::string, int>& ids, const std::string& name) {
  auto it = ids.find(name);
  return it == ids.end() ? -1 : it->second;
}

}  // namespace

// Stands outside the unnamed namespace, so that a header can name it as a friend; TraceBuilder
// itself can't be named there.
struct PoseTraceBuilderAccess {
  static void SetIds(PoseTrace& t, std::unordered_map<std::string, int> ids) { t.bodyIds_ = std::move(ids); }
};

namespace {

// Builds the frame locally and appends it as the last step, so a line that throws adds no
// half-read frame. Bodies come before the rig, because the rig's part names are looked up among
// the body indices.
void TraceBuilder::AddLine(const json& j) {
  PoseTrace::Frame frame;
  frame.t = j.at("t").get<double>();
  if (j.contains("stick")) {
    const json& s = j["stick"];
    frame.stick = Vector2(s.at(0).get<float>(), s.at(1).get<float>());
  }
  for (const json& b : j.at("bodies")) {
    const std::string name = b.at("name").get<std::string>();
    // A new name takes the next free index, and its collider is read from this first mention only.
    // With A and B on the first line and B and C on the second, C gets 2, and slot 0 of the second
    // frame stays default-constructed since A is missing there.
    auto [it, added] = bodyIds_.try_emplace(name, int(trace_.bodyNames.size()));
    if (added) {
      trace_.bodyNames.push_back(name);
      trace_.shapes.push_back(ReadBodyShape(b));
    }
    if (frame.bodies.size() <= size_t(it->second)) frame.bodies.resize(size_t(it->second) + 1);
    // Taken after the resize, which may move the elements.
    TracedPose& pose = frame.bodies[size_t(it->second)];
    pose.present = true;
    pose.p = ReadVec(b.at("p"));
    pose.q = ReadQuat(b.at("q"));
  }
  if (j.contains("rig")) {
    for (const json& r : j["rig"]) {
      TracedFighter f;
      f.name = r.at("fighter").get<std::string>();
      f.tag = r.value("tag", "");
      // Parts that aren't strings, such as null, are left out. A named body not seen up to and
      // including this line is stored as -1.
      for (auto& [role, body] : r.at("parts").items())
        if (body.is_string()) f.parts[role] = Find(bodyIds_, body.get<std::string>());
      fighterIds_[f.name] = int(trace_.fighters.size());
      trace_.fighters.push_back(std::move(f));
    }
  }
  if (j.contains("joints")) joints_ = j["joints"];
  if (j.contains("motions"))
    for (auto& [name, m] : j["motions"].items())
      pendingMotions_.push_back({trace_.frames.size(), name, {m.at(0).get<int>(), m.at(1).get<int>(), m.at(2).get<int>()}});
  if (j.contains("fighters")) {
    for (const json& f : j["fighters"]) {
      const std::string name = f.at("name").get<std::string>();
      auto it = fighterIds_.find(name);
      // A fighter the rig didn't list is added without parts; Finish then looks for them by object
      // name.
      if (it == fighterIds_.end()) {
        TracedFighter nf;
        nf.name = name;
        nf.tag = f.value("tag", "");
        it = fighterIds_.emplace(name, int(trace_.fighters.size())).first;
        trace_.fighters.push_back(std::move(nf));
      }
      if (frame.fighters.size() <= size_t(it->second)) frame.fighters.resize(size_t(it->second) + 1);
      TracedFighterState& st = frame.fighters[size_t(it->second)];
      st.present = true;
      st.dead = f.value("dead", false);
      st.health = f.value("health", 1.0f);
    }
  }
  trace_.frames.push_back(std::move(frame));
}

// Completes the part in a fixed order: pad the frames, fill in missing parts, resolve the joints,
// then attach the motions, which need the final joint indices. The line number serves the error
// message only.
PoseTrace TraceBuilder::Finish(int lineOfHeader) {
  // A frame read before some body or fighter first appeared is shorter than the rest. Padding
  // makes every index valid in every frame, with the present flag telling whether there is data.
  for (PoseTrace::Frame& f : trace_.frames) {
    f.bodies.resize(trace_.bodyNames.size());
    f.fighters.resize(trace_.fighters.size());
  }
  // Fighters named only in frame lines still find their parts by the usual object names.
  for (TracedFighter& f : trace_.fighters) {
    if (!f.parts.empty()) continue;
    for (const char* role : {"Body", "Pelvis", "RightFoot", "LeftFoot", "RightHand", "LeftHand", "LowerRightArm",
                             "LowerLeftArm", "Head"}) {
      const int id = Find(bodyIds_, f.name + "/" + role);
      if (id >= 0) f.parts[role] = id;
    }
  }
  // Without a joint list joints_ is null, which iterates as empty, so such a trace just has no
  // joints.
  try {
    for (const json& e : joints_) {
      TracedJoint jt;
      const std::string type = e.value("type", "configurable");
      jt.type = type == "fixed" ? TracedJoint::Type::Fixed
                                : (type == "hinge" ? TracedJoint::Type::Hinge : TracedJoint::Type::Configurable);
      jt.body = Find(bodyIds_, e.at("body").get<std::string>());
      // A joint whose partner isn't given as a string gets -1; MeasureFighter passes over such
      // joints.
      jt.connected = e.at("connected").is_string() ? Find(bodyIds_, e["connected"].get<std::string>()) : -1;
      jt.anchor = ReadVec(e.at("anchor"));
      jt.connectedAnchor = ReadVec(e.at("connectedAnchor"));
      jt.axis = ReadVec(e.at("axis"));
      jt.secondaryAxis = ReadVec(e.at("secondaryAxis"));
      jt.rest = ReadQuat(e.at("rest"));
      for (int i = 0; i < 3; ++i) {
        jt.angularMotion[i] = e.at("angularMotion").at(size_t(i)).get<int>();
        jt.linearMotion[i] = e.at("linearMotion").at(size_t(i)).get<int>();
      }
      for (int i = 0; i < 4; ++i) jt.limits[i] = e.at("limits").at(size_t(i)).get<float>();
      // A joint on an unknown body is dropped, so positions here can differ from those in the JSON
      // list. Motions use the positions in this filtered list.
      if (jt.body >= 0) trace_.joints.push_back(jt);
    }
  } catch (const std::exception& e) {
    throw PoseTraceError(trace_.source + ":" + std::to_string(lineOfHeader) + ": bad joint list (" + e.what() + ")");
  }
  // A motion entry names just a body, so it applies to each configurable joint on that body. An
  // unknown body gives -1 and matches nothing, as the joints kept above have indices from 0 up.
  for (const Motion& m : pendingMotions_) {
    const int body = Find(bodyIds_, m.body);
    for (size_t i = 0; i < trace_.joints.size(); ++i)
      if (trace_.joints[i].body == body && trace_.joints[i].type == TracedJoint::Type::Configurable)
        trace_.frames[m.frame].motions.push_back({int(i), m.motion});
  }
  // Has to follow the lookups above, because it empties the map.
  PoseTraceBuilderAccess::SetIds(trace_, std::move(bodyIds_));
  // The explicit move matters: returning a member by name would copy the whole trace.
  return std::move(trace_);
}

}  // namespace

// Returns one trace per level load. A line with a rig is a header and a frame at once, so it
// closes the running part and is then added to the next. Because a part is finished only when it
// holds frames, each returned trace has at least one, which MeasureMotion depends on.
std::vector<PoseTrace> PoseTrace::ReadAll(std::istream& in, const std::string& source) {
  std::vector<PoseTrace> parts;
  TraceBuilder builder(source);
  std::string line;
  int lineNo = 0, headerLine = 1;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty()) continue;
    json j;
    try {
      j = json::parse(line);
    } catch (const std::exception& e) {
      throw PoseTraceError(source + ":" + std::to_string(lineNo) + ": not JSON (" + e.what() + ")");
    }
    // A header line after frames starts the next level load.
    if (j.contains("rig") && !builder.empty()) {
      // Runs before headerLine is updated, so an error in the old part's joint list points at the
      // old header.
      parts.push_back(builder.Finish(headerLine));
      // With one part stored the size is 1, so the second load is named "source#2"; the first
      // keeps the plain source name.
      builder = TraceBuilder(source + "#" + std::to_string(parts.size() + 1));
    }
    if (j.contains("rig")) headerLine = lineNo;
    try {
      builder.AddLine(j);
    } catch (const std::exception& e) {
      throw PoseTraceError(source + ":" + std::to_string(lineNo) + ": not a pose frame (" + e.what() + ")");
    }
  }
  if (builder.empty() && parts.empty()) throw PoseTraceError(source + ": no pose frames");
  // No further header follows the last part, so it is closed here.
  if (!builder.empty()) parts.push_back(builder.Finish(headerLine));
  return parts;
}

std::vector<PoseTrace> PoseTrace::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PoseTraceError(path + ": cannot read the pose trace");
  return ReadAll(in, path);
}

// ------------------------------------------------------------------ geometry

namespace {

constexpr float kDeg = math::kRad2Deg;

// Distance on the floor plane; height is left out so that a lifting foot doesn't read as a slide.
float Horizontal(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Lowest point of a body's collider, world height.
float LowestPoint(const TracedShape& shape, const TracedPose& body) {
  // Adds the collider's own rotation to the body's. The centre below is turned by the body's
  // rotation alone.
  const TracedPose pose{true, body.p, body.q * shape.q};
  const TracedShape& s = shape;
  const Vector3 c = body.p + body.q * s.center;  // the centre is in the body's frame
  switch (s.type) {
    case TracedShape::Type::Sphere:
      return c.y - s.size[0];
    case TracedShape::Type::Capsule: {
      // The lowest point is that of the lower end sphere. With radius 0.1, height 0.5 and the
      // centre at 1.0, half is 0.15: upright gives 1.0 - 0.15 - 0.1 = 0.75, lying flat gives 0.9.
      // The max covers a capsule shorter than its two caps, which then acts as a sphere.
      Vector3 axis(0);
      axis[std::clamp(int(s.size[2]), 0, 2)] = 1;
      const float half = std::max(0.0f, s.size[1] * 0.5f - s.size[0]);
      const float dy = std::fabs((pose.q * axis).y) * half;
      return c.y - dy - s.size[0];
    }
    case TracedShape::Type::Box: {
      // Sums how far each half edge reaches down. A 0.2 cube standing level reaches 0.1 below its
      // centre; tipped by 45 degrees about one edge direction it reaches 0.071 + 0.071 = 0.141.
      float dy = 0;
      for (int i = 0; i < 3; ++i) {
        Vector3 axis(0);
        axis[i] = 1;
        dy += std::fabs((pose.q * axis).y) * s.size[i] * 0.5f;
      }
      return c.y - dy;
    }
    case TracedShape::Type::None:
      break;
  }
  // A body without a collider answers with the height of its own origin.
  return pose.p.y;
}

// Unit joint basis: columns right = axis, up, forward = axis x secondary (as the physics layer builds it).
Quaternion JointBasis(const Vector3& axis, const Vector3& secondary) {
  // Two fallbacks keep the basis valid: a zero axis becomes x, and a secondary axis that is zero
  // or parallel to the axis is replaced by world up, or by z when the axis is itself nearly
  // vertical. Otherwise the cross product would vanish and leave no direction to normalise.
  Vector3 right = Normalized(axis);
  if (Length(right) < 1e-6f) right = Vector3(1, 0, 0);
  Vector3 forward = Cross(right, secondary);
  if (Length(forward) < 1e-6f) forward = Cross(right, std::fabs(right.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, 1));
  forward = Normalized(forward);
  // Computed from the other two, not taken from the secondary axis, which needn't be
  // perpendicular. quat_cast needs three perpendicular unit columns without mirroring.
  const Vector3 up = Normalized(Cross(forward, right));
  return glm::quat_cast(glm::mat3(right, up, forward));
}

// Twist about the joint's axis and the two swings, in radians, as the joint solver measures them.
void JointAngles(const TracedJoint& j, const TracedPose& a, const TracedPose& b, float out[3]) {
  // Here a is the connected body and b the joint's own. The rotation between them is compared with
  // the rest rotation and expressed in the joint basis, so a joint in its rest pose gives the
  // identity and three zero angles.
  const Quaternion J = JointBasis(j.axis, j.secondaryAxis);
  const Quaternion qa = j.connected >= 0 ? a.q : IdentityQuat();
  Quaternion rel = Inverse(J) * Inverse(j.rest) * (Inverse(qa) * b.q) * J;
  rel = glm::normalize(rel);
  // A quaternion and its negative are the same rotation; a non-negative w picks the one of at most
  // 180 degrees.
  if (rel.w < 0) rel = -rel;
  float twist = 2 * std::atan2(rel.x, rel.w);
  while (twist > math::kPi) twist -= 2 * math::kPi;
  while (twist < -math::kPi) twist += 2 * math::kPi;
  // Keeping x and w alone leaves the part of the rotation about the joint's axis. Both are near 0
  // for a half-turn swing, where the twist is undefined, so the identity is used instead of
  // normalising a zero quaternion.
  Quaternion twistQ = Quat(rel.x, 0, 0, rel.w);
  twistQ = glm::length(twistQ) < 1e-6f ? IdentityQuat() : glm::normalize(twistQ);
  Quaternion swing = rel * Inverse(twistQ);
  if (swing.w < 0) swing = -swing;
  const Vector3 v(swing.x, swing.y, swing.z);
  const float s = Length(v);
  // Turns the swing into axis times angle. For 30 degrees about y, s is 0.2588 and w 0.9659, which
  // gives 0.5236 rad in out[1] and 0 in out[2]. Near zero the factor tends to 2, used directly to
  // avoid dividing by s.
  const Vector3 rv = s < 1e-7f ? v * 2.0f : v * (2 * std::atan2(s, swing.w) / s);
  out[0] = twist;
  out[1] = rv.y;
  out[2] = rv.z;
}

// Tells whether the pelvis looks along +z (1) or -z (-1); exactly sideways counts as +z.
float FacingSign(const TracedPose& pelvis) {
  return (pelvis.q * Vector3(0, 0, 1)).z >= 0 ? 1.0f : -1.0f;
}

// Torso lean in degrees, toward the facing positive.
float Lean(const TracedPose& body, const TracedPose& pelvis) {
  // Measured in the vertical z plane, so a lean to the side along x isn't seen as an angle. A
  // torso tipped 10 degrees toward +z gives 10 when the pelvis faces +z and -10 when it faces -z.
  const Vector3 up = body.q * Vector3(0, 1, 0);
  return std::atan2(up.z * FacingSign(pelvis), up.y) * kDeg;
}

// The worst value is chosen by size but keeps its sign: after 8 and -12 it is -12, while the mean
// is -2.
struct LeanStats {
  double n = 0, sum = 0;
  float worst = 0;
  void Add(float v) {
    n += 1;
    sum += v;
    if (std::fabs(v) > std::fabs(worst)) worst = v;
  }
  float Mean() const { return n > 0 ? float(sum / n) : 0.0f; }
};

// One foot through a walk: swings (off the floor) and contacts (on it). A swing
// already under way when the walk starts is not counted as a step.
struct FootTracker {
  bool started = false, inContact = false, swingCounts = false;
  float swingMax = 0;
  Vector3 contactStart{0};
  std::vector<float> lifts;
  float maxSlide = 0;
  // Call once per frame, in time order. With a contact height of 0.02, clearances 0.01, 0.05,
  // 0.08, 0.01 give one step with a lift of 0.08. The step is stored on landing, so a swing cut
  // off by the end of the walk isn't counted either.
  void Add(float clearance, const Vector3& p, float contactHeight) {
    const bool contact = clearance < contactHeight;
    // The first frame just sets the state, as there is no change to judge yet.
    if (!started) {
      started = true;
      inContact = contact;
      contactStart = p;
      return;
    }
    if (contact && !inContact) {
      if (swingCounts) lifts.push_back(swingMax);
      contactStart = p;
    }
    if (!contact && inContact) {
      // Leaving the floor starts a new peak. From here on landings count, since the start of the
      // swing was seen.
      swingMax = 0;
      swingCounts = true;
    }
    // The slide is the farthest the foot gets from where it touched down, not the length of its
    // path.
    if (contact) maxSlide = std::max(maxSlide, Horizontal(p, contactStart));
    else swingMax = std::max(swingMax, clearance);
    inContact = contact;
  }
};

struct GaitTracker {
  FootTracker feet[2];
  LeanStats lean;
  double seconds = 0;
  // Adds one finished walk to figures that may already hold earlier walks in the same direction.
  void Finish(GaitFigures& g) const {
    g.seconds += seconds;
    for (int i = 0; i < 2; ++i) {
      const auto& lifts = feet[i].lifts;
      // Steps of the earlier walks, read before the count grows. It marks the first walk with
      // steps, whose minimum must not be compared with the initial value, and weights the old
      // mean: two steps averaging 0.10 and a new one of 0.16 give (0.20 + 0.16) / 3 = 0.12.
      const int before = g.steps[i];
      g.steps[i] += int(lifts.size());
      float mn = lifts.empty() ? 0.0f : *std::min_element(lifts.begin(), lifts.end());
      double sum = 0;
      for (float l : lifts) sum += l;
      if (!lifts.empty()) {
        g.minLift[i] = before == 0 ? mn : std::min(g.minLift[i], mn);
        g.meanLift[i] = float((g.meanLift[i] * before + sum) / g.steps[i]);
      }
      g.maxSlide[i] = std::max(g.maxSlide[i], feet[i].maxSlide);
    }
    if (lean.n > 0) {
      g.meanLeanDeg = lean.Mean();
      if (std::fabs(lean.worst) > std::fabs(g.maxLeanDeg)) g.maxLeanDeg = lean.worst;
    }
  }
};

}  // namespace

float GaitFigures::LiftRatio() const {
  const float hi = std::max(meanLift[0], meanLift[1]), lo = std::min(meanLift[0], meanLift[1]);
  if (hi <= 0) return 0;
  return lo > 0 ? hi / lo : 99.0f;
}

// ------------------------------------------------------------------ measuring

namespace {

// A fighter without an entry in this frame counts as alive.
bool Alive(const PoseTrace::Frame& f, int fighter) {
  const auto& s = f.fighters[size_t(fighter)];
  return !s.present || !s.dead;
}

// Works in separate passes over the frames: first idling, walking and knock-downs together, then
// the time after a knock-out, the joints, and the floor depth.
void MeasureFighter(const PoseTrace& tr, int fi, const MotionSettings& st, FighterFigures& out) {
  const TracedFighter& F = tr.fighters[size_t(fi)];
  out.name = F.name;
  out.tag = F.tag;
  const int body = F.Part("Body"), pelvis = F.Part("Pelvis");
  const int feet[2] = {F.Part("RightFoot"), F.Part("LeftFoot")};
  // A hand that is only a collider of its forearm body cannot come off it.
  const int hands[2] = {F.Part("RightHand") != F.Part("LowerRightArm") ? F.Part("RightHand") : -2,
                        F.Part("LeftHand") != F.Part("LowerLeftArm") ? F.Part("LeftHand") : -2};
  // Nearly all the figures need the torso and the pelvis, so without them just the name and tag
  // are set.
  if (body < 0 || pelvis < 0) return;
  // The slash keeps a fighter "Enemy1" from claiming the bodies of "Enemy10".
  const std::string prefix = F.name + "/";
  std::vector<int> own;
  for (size_t i = 0; i < tr.bodyNames.size(); ++i)
    if (tr.bodyNames[i].rfind(prefix, 0) == 0) own.push_back(int(i));

  const size_t n = tr.frames.size();
  const bool steered = F.tag == "Player";

  // Idle lean and the walks, frame by frame.
  LeanStats idle;
  // stickRestSince is the last time the stick was off centre, or the trace's start. walkSince is
  // when the current walk began, with -1 for none.
  double stickRestSince = tr.frames.front().t, walkSince = -1;
  float walkDir = 0;
  GaitTracker gait;
  // Files the walk under the direction it had, so it must run before walkDir changes.
  auto closeWalk = [&] {
    if (walkDir > 0) gait.Finish(out.forward);
    else if (walkDir < 0) gait.Finish(out.backward);
    gait = GaitTracker();
    walkDir = 0;
  };
  // Knock-downs.
  bool inEpisode = false;
  // upSince is the start of the current unbroken stand within an episode, -1 while the fighter
  // isn't on its feet.
  double episodeStart = 0, upSince = -1, lyingInEpisode = 0;
  int deadFrame = -1;
  for (size_t k = 0; k < n; ++k) {
    const PoseTrace::Frame& f = tr.frames[k];
    // The time since the previous frame is credited to the state seen in this one.
    const double dt = k > 0 ? f.t - tr.frames[k - 1].t : 0.0;
    const TracedPose& pb = f.bodies[size_t(body)];
    const TracedPose& pp = f.bodies[size_t(pelvis)];
    if (!pb.present || !pp.present) continue;
    const bool alive = Alive(f, fi);
    if (!alive && deadFrame < 0) deadFrame = int(k);
    const float pelvisHeight = pp.p.y - st.floorY;
    // Lying means the pelvis is no more than 10 cm below the torso, or above it.
    const bool lying = pp.p.y >= pb.p.y - 0.1f;
    const bool down = lying || pelvisHeight < 0.5f;
    // The gap between 0.5 and 0.6 m is on purpose neither down nor on its feet: a pelvis at 0.55 m
    // starts no knock-down and ends none, so a height wavering around one threshold can't flip the
    // state.
    const bool onFeet = !lying && pelvisHeight > 0.6f;

    if (alive) {
      out.livingSeconds += dt;
      if (lying) out.lyingSeconds += dt;
    }

    // Standing idle: the stick has rested long enough and the fighter is up.
    const bool stickAtRest = Length(f.stick) < 1e-3f;
    if (!stickAtRest) stickRestSince = f.t;
    if (alive && !down && stickAtRest && f.t - stickRestSince >= st.settleSeconds) {
      idle.Add(Lean(pb, pp));
      out.idleSeconds += dt;
    }

    // Walking by stick (the stick steers only the player).
    const float facing = FacingSign(pp);
    // 1 is walking forward, -1 backward, 0 not walking. The stick's x is compared with the facing
    // along z: -0.8 while facing -z gives a positive product, so forward. Less than half
    // deflection doesn't count.
    const float dir = steered && alive && std::fabs(f.stick.x) >= 0.5f ? (f.stick.x * facing > 0 ? 1.0f : -1.0f) : 0.0f;
    if (dir == 0 || down) {
      if (walkDir != 0) closeWalk();
      walkSince = -1;
    } else {
      // Turning round ends the measured walk and starts a new one, with its own skipped opening.
      if (walkSince < 0 || (walkDir != 0 && dir != walkDir)) {
        if (walkDir != 0) closeWalk();
        walkSince = f.t;
      }
      // The opening of a walk is left out, so the first steps from standing don't affect the
      // figures. walkDir is set only here, so a walk shorter than the skip leaves no trace in
      // them.
      if (f.t - walkSince >= st.gaitSkipSeconds) {
        walkDir = dir;
        gait.seconds += dt;
        gait.lean.Add(Lean(pb, pp));
        for (int i = 0; i < 2; ++i) {
          if (feet[i] < 0 || !f.bodies[size_t(feet[i])].present) continue;
          const TracedPose& foot = f.bodies[size_t(feet[i])];
          // Feet are judged by the clearance of the main collider, while the slide follows the
          // body's position.
          gait.feet[i].Add(LowestPoint(tr.shapes[size_t(feet[i])], foot) - st.floorY, foot.p, st.contactHeight);
        }
      }
    }

    // Knock-downs of a living fighter, and how soon it is on its feet again.
    if (alive) {
      if (!inEpisode && down) {
        inEpisode = true;
        episodeStart = f.t;
        upSince = -1;
        lyingInEpisode = 0;
      } else if (inEpisode) {
        if (down) lyingInEpisode += dt;
        if (onFeet) {
          if (upSince < 0) upSince = f.t;
          // The stand has to last half a second, but the time taken runs to its start. Down at
          // 10.0 and on its feet from 11.2 to 11.7 gives 1.2 s.
          if (f.t - upSince >= 0.5) {
            inEpisode = false;
            const double took = upSince - episodeStart;
            // Less than 0.2 s spent down in total is treated as a stumble and not counted.
            if (lyingInEpisode >= 0.2) {
              out.knockDowns++;
              if (took <= st.getUpSeconds) out.gotUpInTime++;
              out.longestDownSeconds = std::max(out.longestDownSeconds, took);
            }
          }
        } else {
          // Dropping out of the standing pose restarts the half second, even if the fighter isn't
          // down again.
          upSince = -1;
        }
      }
    } else if (inEpisode) {
      inEpisode = false;  // knocked out while down: not a knock-down it could get up from
    }
  }
  // A walk still going on at the end of the trace has to be added too.
  if (walkDir != 0) closeWalk();
  // The trace ended during an episode. It counts as a failed get-up once the limit has passed;
  // before that the outcome is unknown and it is left out.
  if (inEpisode && deadFrame < 0) {
    const double took = tr.frames.back().t - episodeStart;
    if (took > st.getUpSeconds) {
      out.knockDowns++;
      out.longestDownSeconds = std::max(out.longestDownSeconds, took);
    }
  }
  out.idleLeanMeanDeg = idle.Mean();
  out.idleLeanMaxDeg = idle.worst;

  // A knocked-out fighter: when it comes to rest, and whether it stays down.
  if (deadFrame >= 0) {
    // restAfter is overwritten whenever a window is still too fast, so it ends as the time of the
    // last such movement. It is read together with observedSeconds, as a short trace can't show
    // that the body stays at rest.
    KnockOutFigures ko;
    ko.downAt = tr.frames[size_t(deadFrame)].t;
    ko.observedSeconds = tr.frames.back().t - ko.downAt;
    ko.restWithin = st.restAfterDownSeconds;
    size_t from = size_t(deadFrame);  // start of the window the speeds are taken over
    for (size_t k = size_t(deadFrame) + 1; k < n; ++k) {
      const auto& f = tr.frames[k];
      while (from + 1 < k && f.t - tr.frames[from + 1].t >= st.speedWindow - 1e-4) ++from;
      // The loop above moved the start up as far as a full window allows: with a window of 0.1 s
      // and frames 0.02 s apart, it lies five frames back. Right after the knock-out the window is
      // shorter. Averaging this way keeps the jitter of single frames from reading as speed.
      const auto& prev = tr.frames[from];
      const double dt = f.t - prev.t;
      // Frames with equal times would divide by zero.
      if (dt <= 0) continue;
      float fastest = 0;
      for (int b : own) {
        const auto& now = f.bodies[size_t(b)];
        const auto& was = prev.bodies[size_t(b)];
        if (now.present && was.present) fastest = std::max(fastest, float(Distance(now.p, was.p) / dt));
      }
      // The speed is the window's average: the move it reads lies around the window's middle.
      if (fastest >= st.restSpeed) ko.restAfter = std::max(0.0, 0.5 * (f.t + prev.t) - ko.downAt);
      // The peak speed and pelvis height are taken only after the time allowed for coming to rest,
      // so the fall itself doesn't count.
      if (f.t - ko.downAt >= st.restAfterDownSeconds) {
        ko.maxSpeedAfterRest = std::max(ko.maxSpeedAfterRest, fastest);
        ko.maxPelvisAfterRest = std::max(ko.maxPelvisAfterRest, f.bodies[size_t(pelvis)].p.y - st.floorY);
      }
    }
    out.knockOut = ko;
  }

  // Stretch of joints, limits, floor penetration: over the whole trace.
  std::vector<char> limitMeasured(tr.frames.size(), 0), pastLimit(tr.frames.size(), 0);
  for (size_t ji = 0; ji < tr.joints.size(); ++ji) {
    const TracedJoint& j = tr.joints[ji];
    // Leaves out joints of other fighters and those without a connected body, which have no second
    // pose to compare.
    if (std::find(own.begin(), own.end(), j.body) == own.end() || j.connected < 0) continue;
    const bool hand = j.body == hands[0] || j.body == hands[1];
    // A motion value of 0 is read as locked and 1 as limited. Stretch is measured only where all
    // three directions are locked, since other joints may move apart by design.
    const bool lockedLinear = j.linearMotion[0] == 0 && j.linearMotion[1] == 0 && j.linearMotion[2] == 0;
    const std::string& name = tr.bodyNames[size_t(j.body)];
    // A joint the game limits again while it stands outside its range (strikes
    // free the upper arms and then restore their limits) is excused what it
    // stood out at that moment, and while it comes back, what it still stands
    // out: only a joint going farther out than that counts.
    float excused[3] = {0, 0, 0};
    // An axis limited from the start has no excuse, so standing outside its range in the first
    // frame counts in full.
    bool wasLimited[3] = {j.angularMotion[0] == 1, j.angularMotion[1] == 1, j.angularMotion[2] == 1};
    for (size_t fk = 0; fk < tr.frames.size(); ++fk) {
      const auto& f = tr.frames[fk];
      const TracedPose& b = f.bodies[size_t(j.body)];
      const TracedPose& a = f.bodies[size_t(j.connected)];
      if (!a.present || !b.present) continue;
      if (lockedLinear) {
        // Both anchors mark the same point of the joint, seen from each body, so their distance in
        // the world is the stretch.
        const float d = Distance(b.p + b.q * j.anchor, a.p + a.q * j.connectedAnchor);
        if (hand) {
          out.handStretch = std::max(out.handStretch, d);
        } else if (d > out.jointStretch) {
          out.jointStretch = d;
          out.stretchJoint = name;
        }
      }
      if (j.type != TracedJoint::Type::Configurable) continue;
      float ang[3];
      JointAngles(j, a, b, ang);
      // Starts from the joint's own setting in every frame; a motion entry overrides it for its
      // frame only.
      const int* motion = j.angularMotion;
      for (const auto& [index, m] : f.motions)
        if (size_t(index) == ji) motion = m.data();
      for (int i = 0; i < 3; ++i) {
        // Free and locked axes have no range to exceed. Clearing the flag makes the next limited
        // frame set a fresh excuse.
        if (motion[i] != 1) {
          wasLimited[i] = false;
          continue;
        }
        float lo, hi;
        if (i == 0) {
          lo = std::min(j.limits[0], j.limits[1]);
          hi = std::max(j.limits[0], j.limits[1]);
        } else {
          // The limits hold the two twist ends at 0 and 1, then one symmetric swing limit each for
          // Y at 2 and Z at 3.
          hi = std::fabs(j.limits[i + 1]);
          lo = -hi;
        }
        // On the circle around the middle of the range, as the joint solver reads it.
        float deg = ang[i] * kDeg;
        if (i == 0) {
          // Moves the twist to within 180 degrees of the range's middle. For a range of 150 to 190
          // and a measured -175, the middle is 170 and the remainder of -345 is 15, so it reads
          // 185 and lies inside; unwrapped it would seem 325 degrees out.
          const float mid = (lo + hi) / 2;
          deg = mid + std::remainder(deg - mid, 360.0f);
        }
        // Positive outside the range, negative inside by the distance to the nearer end.
        const float past = std::max(deg - hi, lo - deg);
        // With an upper limit of 40 restored while the joint is at 60, 20 is excused and the
        // excess is 0. Back at 50, the excess is -10 and the excuse shrinks to 10. Out again to
        // 55, it is 15 past and 5 counts.
        if (!wasLimited[i]) excused[i] = std::max(0.0f, past);
        wasLimited[i] = true;
        const float excess = past - excused[i];
        // Follows the excess, which needs the old excuse. The excuse can only shrink while the
        // axis stays limited, and is gone once it is back in range.
        excused[i] = std::max(0.0f, std::min(excused[i], past));
        // Marks are kept per frame, so a frame with several joints past their limits counts once.
        limitMeasured[fk] = 1;
        if (excess > st.limitToleranceDeg) pastLimit[fk] = 1;
        if (excess > out.limitExcessDeg) {
          out.limitExcessDeg = excess;
          out.limitJoint = name + (i == 0 ? " twist" : (i == 1 ? " swing Y" : " swing Z"));
        }
      }
    }
  }
  out.limitToleranceDeg = st.limitToleranceDeg;
  out.limitFrames = int(std::count(limitMeasured.begin(), limitMeasured.end(), 1));
  out.framesPastLimit = int(std::count(pastLimit.begin(), pastLimit.end(), 1));
  out.deepFrom = st.deepPenetration;
  // Depth is the floor height minus the lowest point, so bodies above the floor give negative
  // values and the 0 start wins. The deepest collider decides, extra ones included, and a frame
  // adds at most one to deepFrames.
  for (const auto& f : tr.frames) {
    float deepest = 0;
    for (int b : own) {
      const TracedShape& s = tr.shapes[size_t(b)];
      const TracedPose& pose = f.bodies[size_t(b)];
      if (s.type == TracedShape::Type::None || !pose.present) continue;
      deepest = std::max(deepest, st.floorY - LowestPoint(s, pose));
      for (const TracedShape& e : s.extra)
        if (e.type != TracedShape::Type::None) deepest = std::max(deepest, st.floorY - LowestPoint(e, pose));
    }
    out.penetration = std::max(out.penetration, deepest);
    if (deepest > st.deepPenetration) ++out.deepFrames;
  }
}

// A tag on neither side takes no part in deciding the winner.
bool IsPlayerSide(const std::string& tag) { return tag == "Player"; }
bool IsEnemySide(const std::string& tag) { return tag == "Enemy" || tag == "Boss"; }

}  // namespace

// Needs a trace with at least one frame, as those from ReadAll have.
MotionFigures MeasureMotion(const PoseTrace& tr, const MotionSettings& st) {
  MotionFigures m;
  m.source = tr.source;
  m.seconds = tr.frames.back().t - tr.frames.front().t;
  m.fighters.resize(tr.fighters.size());
  for (size_t i = 0; i < tr.fighters.size(); ++i) MeasureFighter(tr, int(i), st, m.fighters[i]);

  // The winner: once every fighter of one side is down, watch the standing side.
  for (size_t k = 0; k < tr.frames.size(); ++k) {
    const auto& f = tr.frames[k];
    int players = 0, playersDown = 0, enemies = 0, enemiesDown = 0;
    for (size_t i = 0; i < tr.fighters.size(); ++i) {
      // A fighter missing from the frame counts as standing.
      const bool dead = f.fighters[i].present && f.fighters[i].dead;
      if (IsPlayerSide(tr.fighters[i].tag)) players++, playersDown += dead;
      if (IsEnemySide(tr.fighters[i].tag)) enemies++, enemiesDown += dead;
    }
    // A side without fighters is never out, so a trace with just one side can't produce a winner.
    const bool playerOut = players > 0 && playersDown == players, enemyOut = enemies > 0 && enemiesDown == enemies;
    // Goes on while both sides stand, and also when both are out, which has no winner.
    if (playerOut == enemyOut) continue;
    for (size_t i = 0; i < tr.fighters.size(); ++i) {
      const bool winnerSide = playerOut ? IsEnemySide(tr.fighters[i].tag) : IsPlayerSide(tr.fighters[i].tag);
      const int pelvis = tr.fighters[i].Part("Pelvis");
      // Watches each survivor of the winning side by itself; those already dead are left out.
      if (!winnerSide || pelvis < 0 || (f.fighters[i].present && f.fighters[i].dead)) continue;
      WinnerFigures w;
      const Vector3 start = f.bodies[size_t(pelvis)].p;
      Vector3 restPoint = start;
      size_t back = k;  // the frame a rest window before q
      // Watches from the deciding frame for winnerSeconds, or to the end of the trace if that
      // comes first.
      for (size_t q = k; q < tr.frames.size() && tr.frames[q].t - f.t <= st.winnerSeconds + 1e-9; ++q) {
        const TracedPose& p = tr.frames[q].bodies[size_t(pelvis)];
        if (!p.present) continue;
        w.observedSeconds = tr.frames[q].t - f.t;
        w.drift = std::max(w.drift, Horizontal(p.p, start));
        w.maxPelvisHeight = std::max(w.maxPelvisHeight, p.p.y - st.floorY);
        // Coming to rest is settled once. After that only the distance from the resting point is
        // followed, so a fighter that moves off again shows up in driftAfterRest.
        if (w.cameToRest) {
          w.driftAfterRest = std::max(w.driftAfterRest, Horizontal(p.p, restPoint));
          continue;
        }
        while (back + 1 < q && tr.frames[q].t - tr.frames[back + 1].t >= st.winnerRestWindow - 1e-9) ++back;
        const double span = tr.frames[q].t - tr.frames[back].t;
        const TracedPose& b = tr.frames[back].bodies[size_t(pelvis)];
        // Level too: at the top of a jump the pelvis barely moves sideways.
        float low = p.p.y, high = p.p.y;
        // Looks through the whole window, because comparing just its ends would miss a hop that
        // lands at the same height.
        for (size_t r = back; r < q; ++r) {
          const TracedPose& o = tr.frames[r].bodies[size_t(pelvis)];
          if (o.present) low = std::min(low, o.p.y), high = std::max(high, o.p.y);
        }
        // Needs a full window in which both the sideways move and the height range stay below
        // restSpeed times its length: at 0.2 m/s over 0.5 s, less than 0.1 m each.
        if (span >= st.winnerRestWindow - 1e-9 && b.present && Horizontal(p.p, b.p) < st.restSpeed * span &&
            high - low < st.restSpeed * span) {
          w.cameToRest = true;
          w.restAfter = tr.frames[q].t - f.t;
          restPoint = p.p;
        }
      }
      m.fighters[i].winner = w;
    }
    // Only the first frame that decides the fight is used.
    break;
  }
  return m;
}

// Times and counts add up, while lean, slide, stretch and depth keep the worst case. Settings such
// as the limit tolerance are copied from the last fighter seen, so the traces should have been
// measured with the same settings.
MotionSummary Summarize(const std::vector<MotionFigures>& all) {
  MotionSummary s;
  // A minimum can't start from 0, as nothing would get below it; these flags make the first real
  // value replace it.
  bool firstF[2] = {true, true}, firstB[2] = {true, true}, firstKo = true, firstWin = true;
  // Compares sizes but keeps the sign, so a backward lean stays negative.
  auto worst = [](float& into, float v) {
    if (std::fabs(v) > std::fabs(into)) into = v;
  };
  for (const MotionFigures& m : all) {
    s.traces++;
    for (const FighterFigures& f : m.fighters) {
      s.idleSeconds += f.idleSeconds;
      worst(s.idleLeanMaxDeg, f.idleLeanMaxDeg);
      s.forwardSeconds += f.forward.seconds;
      s.backwardSeconds += f.backward.seconds;
      for (int i = 0; i < 2; ++i) {
        // Fighters who didn't walk this way have a lift of 0 and would drag the minimum down.
        if (f.forward.seconds > 0) {
          s.forwardMinLift[i] = firstF[i] ? f.forward.minLift[i] : std::min(s.forwardMinLift[i], f.forward.minLift[i]);
          firstF[i] = false;
        }
        if (f.backward.seconds > 0) {
          s.backwardMinLift[i] =
              firstB[i] ? f.backward.minLift[i] : std::min(s.backwardMinLift[i], f.backward.minLift[i]);
          firstB[i] = false;
        }
        s.forwardMaxSlide = std::max(s.forwardMaxSlide, f.forward.maxSlide[i]);
        s.backwardMaxSlide = std::max(s.backwardMaxSlide, f.backward.maxSlide[i]);
      }
      if (f.forward.seconds > 0) s.forwardLiftRatio = std::max(s.forwardLiftRatio, f.forward.LiftRatio());
      worst(s.forwardMaxLeanDeg, f.forward.maxLeanDeg);
      worst(s.backwardMaxLeanDeg, f.backward.maxLeanDeg);
      if (f.knockOut) {
        s.knockOuts++;
        s.knockOutMaxSpeed = std::max(s.knockOutMaxSpeed, f.knockOut->maxSpeedAfterRest);
        s.knockOutMaxPelvis = std::max(s.knockOutMaxPelvis, f.knockOut->maxPelvisAfterRest);
        s.knockOutLongestRest = std::max(s.knockOutLongestRest, f.knockOut->restAfter);
        s.knockOutsAtRestInTime += f.knockOut->AtRestInTime();
        s.knockOutsWatchedBriefly += f.knockOut->WatchedBriefly();
        s.knockOutRestWithin = f.knockOut->restWithin;
        s.knockOutShortestObserved =
            firstKo ? f.knockOut->observedSeconds : std::min(s.knockOutShortestObserved, f.knockOut->observedSeconds);
        firstKo = false;
      }
      s.knockDowns += f.knockDowns;
      s.gotUpInTime += f.gotUpInTime;
      s.lyingSeconds += f.lyingSeconds;
      s.livingSeconds += f.livingSeconds;
      s.longestDownSeconds = std::max(s.longestDownSeconds, f.longestDownSeconds);
      s.handStretch = std::max(s.handStretch, f.handStretch);
      // Value and joint name change together, so the name belongs to the worst stretch.
      if (f.jointStretch > s.jointStretch) {
        s.jointStretch = f.jointStretch;
        s.stretchJoint = f.stretchJoint;
      }
      s.penetration = std::max(s.penetration, f.penetration);
      s.deepFrames += f.deepFrames;
      s.deepFrom = f.deepFrom;
      if (f.limitExcessDeg > s.limitExcessDeg) {
        s.limitExcessDeg = f.limitExcessDeg;
        s.limitJoint = f.limitJoint;
      }
      s.limitToleranceDeg = f.limitToleranceDeg;
      s.limitFrames += f.limitFrames;
      s.framesPastLimit += f.framesPastLimit;
      if (f.winner) {
        s.winners++;
        s.winnerMaxDrift = std::max(s.winnerMaxDrift, f.winner->drift);
        s.winnerMaxPelvis = std::max(s.winnerMaxPelvis, f.winner->maxPelvisHeight);
        s.winnerShortestObserved =
            firstWin ? f.winner->observedSeconds : std::min(s.winnerShortestObserved, f.winner->observedSeconds);
        firstWin = false;
        // A winner that didn't settle counts against the result only if it was watched for long
        // enough; otherwise it goes into a group of its own.
        if (!f.winner->cameToRest) {
          if (f.winner->observedSeconds >= MotionSummary::kWinnerRestWatch) s.winnersNeverAtRest++;
          else s.winnersWatchedBriefly++;
        } else {
          s.winnerLongestToRest = std::max(s.winnerLongestToRest, f.winner->restAfter);
          s.winnerMaxDriftAfterRest = std::max(s.winnerMaxDriftAfterRest, f.winner->driftAfterRest);
        }
      }
    }
  }
  return s;
}

// ------------------------------------------------------------------ reports

namespace {
// Rounds to four decimals, or to two with a scale of 100: 0.123456 becomes 0.1235. JSON has no
// infinity or NaN, so those are written as 0.
double R(double v, double scale = 1e4) { return std::isfinite(v) ? std::round(v * scale) / scale : 0.0; }

json GaitJson(const GaitFigures& g) {
  // Braced pairs that start with a string become object members; braced pairs of numbers become
  // arrays, right foot first.
  return {{"seconds", R(g.seconds)},
          {"steps", {g.steps[0], g.steps[1]}},
          {"min_lift_m", {R(g.minLift[0]), R(g.minLift[1])}},
          {"mean_lift_m", {R(g.meanLift[0]), R(g.meanLift[1])}},
          {"lift_ratio", R(g.LiftRatio(), 100)},
          {"max_slide_m", {R(g.maxSlide[0]), R(g.maxSlide[1])}},
          {"mean_lean_deg", R(g.meanLeanDeg, 100)},
          {"max_lean_deg", R(g.maxLeanDeg, 100)}};
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}
}  // namespace

// Writes a single line without indentation. The keys knock_out and winner are there only for
// fighters that have such figures, so readers must allow for their absence.
std::string MotionFiguresJson(const MotionFigures& m) {
  json j;
  j["source"] = m.source;
  j["seconds"] = R(m.seconds);
  j["fighters"] = json::array();
  for (const FighterFigures& f : m.fighters) {
    json fj;
    fj["name"] = f.name;
    fj["tag"] = f.tag;
    fj["idle"] = {{"seconds", R(f.idleSeconds)},
                  {"mean_lean_deg", R(f.idleLeanMeanDeg, 100)},
                  {"max_lean_deg", R(f.idleLeanMaxDeg, 100)}};
    fj["forward"] = GaitJson(f.forward);
    fj["backward"] = GaitJson(f.backward);
    if (f.knockOut)
      fj["knock_out"] = {{"down_at", R(f.knockOut->downAt)},
                         {"observed_seconds", R(f.knockOut->observedSeconds)},
                         {"rest_after_seconds", R(f.knockOut->restAfter)},
                         {"max_speed_after", R(f.knockOut->maxSpeedAfterRest)},
                         {"max_pelvis_after", R(f.knockOut->maxPelvisAfterRest)},
                         {"at_rest_in_time", f.knockOut->AtRestInTime()},
                         {"watched_briefly", f.knockOut->WatchedBriefly()}};
    fj["knock_downs"] = {{"count", f.knockDowns},
                         {"got_up_in_time", f.gotUpInTime},
                         {"longest_seconds", R(f.longestDownSeconds)},
                         {"lying_seconds", R(f.lyingSeconds)},
                         {"living_seconds", R(f.livingSeconds)}};
    fj["hand_stretch_m"] = R(f.handStretch);
    fj["joint_stretch_m"] = R(f.jointStretch);
    fj["stretch_joint"] = f.stretchJoint;
    fj["penetration_m"] = R(f.penetration);
    fj["deep_penetration_frames"] = f.deepFrames;
    fj["limit_excess_deg"] = R(f.limitExcessDeg, 100);
    fj["limit_joint"] = f.limitJoint;
    fj["limit_frames"] = f.limitFrames;
    fj["frames_past_limit"] = f.framesPastLimit;
    // A winner that didn't settle gets null for its resting time, which sets it apart from one
    // that stood still at 0 s.
    if (f.winner)
      fj["winner"] = {{"observed_seconds", R(f.winner->observedSeconds)},
                      {"drift_m", R(f.winner->drift)},
                      {"max_pelvis_m", R(f.winner->maxPelvisHeight)},
                      {"at_rest_after_seconds", f.winner->cameToRest ? json(R(f.winner->restAfter)) : json(nullptr)},
                      {"drift_after_rest_m", R(f.winner->driftAfterRest)}};
    j["fighters"].push_back(std::move(fj));
  }
  return j.dump();
}

// Writes the same sections whether or not anything was measured; the counts and seconds tell a
// measured 0 from an empty one.
std::string MotionSummaryJson(const MotionSummary& s) {
  json j;
  j["traces"] = s.traces;
  j["idle"] = {{"seconds", R(s.idleSeconds)}, {"max_lean_deg", R(s.idleLeanMaxDeg, 100)}};
  j["forward"] = {{"seconds", R(s.forwardSeconds)},
                  {"min_lift_m", {R(s.forwardMinLift[0]), R(s.forwardMinLift[1])}},
                  {"lift_ratio", R(s.forwardLiftRatio, 100)},
                  {"max_slide_m", R(s.forwardMaxSlide)},
                  {"max_lean_deg", R(s.forwardMaxLeanDeg, 100)}};
  j["backward"] = {{"seconds", R(s.backwardSeconds)},
                   {"min_lift_m", {R(s.backwardMinLift[0]), R(s.backwardMinLift[1])}},
                   {"max_slide_m", R(s.backwardMaxSlide)},
                   {"max_lean_deg", R(s.backwardMaxLeanDeg, 100)}};
  j["knock_outs"] = {{"count", s.knockOuts},
                     {"longest_rest_after_seconds", R(s.knockOutLongestRest)},
                     {"max_speed_after", R(s.knockOutMaxSpeed)},
                     {"max_pelvis_after", R(s.knockOutMaxPelvis)},
                     {"shortest_observed_seconds", R(s.knockOutShortestObserved)},
                     {"rest_within_seconds", R(s.knockOutRestWithin)},
                     {"at_rest_in_time", s.knockOutsAtRestInTime},
                     {"watched_briefly", s.knockOutsWatchedBriefly}};
  j["knock_downs"] = {{"count", s.knockDowns},
                      {"got_up_in_time", s.gotUpInTime},
                      {"got_up_fraction", R(s.GotUpFraction())},
                      {"longest_seconds", R(s.longestDownSeconds)},
                      {"lying_fraction", R(s.LyingFraction())}};
  j["hand_stretch_m"] = R(s.handStretch);
  j["joint_stretch_m"] = R(s.jointStretch);
  j["stretch_joint"] = s.stretchJoint;
  j["penetration_m"] = R(s.penetration);
  j["deep_penetration_frames"] = s.deepFrames;
  j["limit_excess_deg"] = R(s.limitExcessDeg, 100);
  j["limit_joint"] = s.limitJoint;
  j["limit_frames"] = s.limitFrames;
  j["frames_past_limit"] = s.framesPastLimit;
  j["limit_tolerance_deg"] = R(s.limitToleranceDeg, 100);
  j["winners"] = {{"count", s.winners},
                  {"max_drift_m", R(s.winnerMaxDrift)},
                  {"max_pelvis_m", R(s.winnerMaxPelvis)},
                  {"shortest_observed_seconds", R(s.winnerShortestObserved)},
                  {"never_at_rest", s.winnersNeverAtRest},
                  {"watched_briefly", s.winnersWatchedBriefly},
                  {"longest_to_rest_seconds", R(s.winnerLongestToRest)},
                  {"max_drift_after_rest_m", R(s.winnerMaxDriftAfterRest)}};
  return j.dump();
}

// Unlike the JSON, this leaves out walking, knock-outs, limit frames and winners when there are
// none, so that unmeasured zeros don't look like good results.
std::string MotionSummaryText(const MotionSummary& s) {
  std::ostringstream os;
  // Lengths are held in metres: 0.034 prints as "3.4 cm".
  auto cm = [](float m) { return Fixed(m * 100.0, 1) + " cm"; };
  os << "motion over " << s.traces << " trace(s)\n";
  os << "  torso lean standing idle:     " << (s.idleSeconds > 0 ? Fixed(s.idleLeanMaxDeg, 1) + " deg (worst, forward +)" : "no idle time") << " over " << Fixed(s.idleSeconds, 1) << " s\n";
  if (s.forwardSeconds > 0)
    os << "  walking forward:              lift right " << cm(s.forwardMinLift[0]) << ", left " << cm(s.forwardMinLift[1])
       << " (lowest step), feet within " << Fixed(s.forwardLiftRatio, 2) << "x, planted slide " << cm(s.forwardMaxSlide)
       << ", lean " << Fixed(s.forwardMaxLeanDeg, 1) << " deg over " << Fixed(s.forwardSeconds, 1) << " s\n";
  if (s.backwardSeconds > 0)
    os << "  walking backward:             lift right " << cm(s.backwardMinLift[0]) << ", left "
       << cm(s.backwardMinLift[1]) << " (lowest step), planted slide " << cm(s.backwardMaxSlide) << ", lean "
       << Fixed(s.backwardMaxLeanDeg, 1) << " deg over " << Fixed(s.backwardSeconds, 1) << " s\n";
  if (s.knockOuts > 0)
    os << "  knocked out (" << s.knockOuts << "):              at rest " << Fixed(s.knockOutLongestRest, 2)
       << " s after going down (worst), fastest body afterwards " << Fixed(s.knockOutMaxSpeed, 2)
       << " m/s, pelvis up to " << Fixed(s.knockOutMaxPelvis, 2) << " m, watched at least "
       << Fixed(s.knockOutShortestObserved, 1) << " s\n"
       << "    at rest within " << Fixed(s.knockOutRestWithin, 1) << " s: " << s.knockOutsAtRestInTime << " of "
       << s.knockOuts
       << (s.knockOutsWatchedBriefly ? " (" + std::to_string(s.knockOutsWatchedBriefly) + " watched too briefly)" : "")
       << "\n";
  os << "  knock-downs of the living:    " << s.knockDowns << ", up again in time " << s.gotUpInTime << " ("
     << Fixed(100.0 * s.GotUpFraction(), 0) << " %), longest " << Fixed(s.longestDownSeconds, 1) << " s, lying "
     << Fixed(100.0 * s.LyingFraction(), 1) << " % of living time\n";
  os << "  hand to forearm stretch:      " << cm(s.handStretch) << "\n";
  os << "  other joint stretch:          " << cm(s.jointStretch) << (s.stretchJoint.empty() ? "" : " (" + s.stretchJoint + ")") << "\n";
  os << "  floor penetration:            " << cm(s.penetration) << ", " << s.deepFrames << " frames deeper than "
     << cm(s.deepFrom) << "\n";
  os << "  past a joint limit:           " << Fixed(s.limitExcessDeg, 1) << " deg"
     << (s.limitJoint.empty() ? "" : " (" + s.limitJoint + ")") << "\n";
  if (s.limitFrames > 0)
    os << "    more than " << Fixed(s.limitToleranceDeg, 1) << " deg past: " << s.framesPastLimit << " of "
       << s.limitFrames << " frames (" << Fixed(100.0 * s.PastLimitFraction(), 2) << " %)\n";
  // The number that settled is what remains after taking off both other groups: 5 winners, 1 never
  // at rest and 1 watched too briefly, give 3.
  if (s.winners > 0)
    os << "  winner after the fight (" << s.winners << "):   moves " << cm(s.winnerMaxDrift) << " from where it stood, pelvis up to "
       << Fixed(s.winnerMaxPelvis, 2) << " m, watched at least " << Fixed(s.winnerShortestObserved, 1) << " s\n"
       << "    after first standing still: " << (s.winners - s.winnersNeverAtRest - s.winnersWatchedBriefly) << " within "
       << Fixed(s.winnerLongestToRest, 1) << " s (" << s.winnersNeverAtRest << " never"
       << (s.winnersWatchedBriefly ? ", " + std::to_string(s.winnersWatchedBriefly) + " watched too briefly" : "")
       << "), then moves " << cm(s.winnerMaxDriftAfterRest) << "\n";
  return os.str();
}
