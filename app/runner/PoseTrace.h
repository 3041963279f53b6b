#pragma once
// The full-pose trace: one JSON line per rendered frame with the world pose and
// collider of every rigid body of the scene, for tools that draw or measure the
// motion. A frame line is
//   {"t": 1.25, "stick": [x, y],
//    "bodies": [{"name": "Player/RightHand", "p": [x, y, z], "q": [x, y, z, w],
//                "shape": "sphere", "size": [r], "center": [x, y, z]}, ...],
//    "fighters": [{"name": "Player", "tag": "Player", "dead": false, "health": 1}]}
// Bodies are named by their object path without the leading slash. Sizes are as
// the collider's own fields say: box [x, y, z] full extents, sphere [radius],
// capsule [radius, height, direction 0/1/2]; `center` is in the body's frame.
// Further colliders of one body (its own or on children without a body) follow
// in "extra": [{"shape", "size", "center", "q"}] in the body's frame.
//
// The first line of each level load (the first level, and again after the level
// reloads itself) also carries what the poses alone cannot tell:
//   "rig":    [{"fighter": "Player", "tag": "Player", "parts": {"Body": "Player/Body", ...}}]
//   "joints": [{"body", "connected" (null: the world), "type": "configurable"|"fixed"|"hinge",
//               "anchor" (body frame), "connectedAnchor" (connected body's frame),
//               "axis", "secondaryAxis", "rest": the body's rotation relative to the
//               connected body when the joint was made, "angularMotion": [x, y, z],
//               "limits": [lowX, highX, y, z] (degrees)}]
// A configurable joint whose angular motions differ from that first line (the game
// frees and limits some while striking) is listed in the frame's "motions":
//   {"Player/UpperRightArm": [2, 1, 2]}  (locked 0, limited 1, free 2)
#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Prelude.h"

// Game state of one fighter in a frame line.
struct PoseTraceFighter {
  std::string name;
  std::string tag;
  bool dead = false;
  float health = 1.0f;
};

// A fighter's body-part table for the first line: role name and object of each part.
struct PoseTraceRig {
  std::string fighter;
  std::string tag;
  std::vector<std::pair<std::string, GameObject*>> parts;
};

class PoseTraceWriter {
 public:
  // Call right after the level is loaded, before its first frame: the joints'
  // rest poses are taken from the bodies as they stand now.
  PoseTraceWriter(Scene& scene, std::ostream& out, std::vector<PoseTraceRig> rigs);

  void WriteFrame(double time, const Vector2& stick, const std::vector<PoseTraceFighter>& fighters);

  // Trace name of a body's object: its path without the leading slash.
  static std::string NameOf(const GameObject& o);

 private:
  nlohmann::ordered_json Bodies() const;
  nlohmann::ordered_json ChangedMotions() const;

  Scene& scene_;
  std::ostream& out_;
  nlohmann::ordered_json header_;  // written with the first frame
  bool first_ = true;
  std::map<std::string, std::array<int, 3>> headerMotions_;  // configurable joints by body name
};
