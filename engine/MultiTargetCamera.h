#pragma once
// Keeps a set of targets in view: every LateUpdate it turns to its pitch / yaw /
// roll, aims at the centre of the targets' bounds and backs off until every
// target fits inside the view with `padding` (world units) to spare.
#include <vector>

#include "engine/Camera.h"

namespace rb {

class MultiTargetCamera : public Component {
  RB_COMPONENT(MultiTargetCamera)
 public:
  float pitch = 30.0f;  // degrees, about X
  float yaw = 0.0f;     // about Y
  float roll = 0.0f;    // about Z
  float padding = 1.0f;
  float minimumDistance = 2.0f;
  float maximumDistance = 200.0f;
  // 0 snaps; otherwise the fraction of the way moved per second (exponential).
  float smoothing = 0.0f;
  std::vector<Handle<Transform>> targets;  // a destroyed target is skipped
  Handle<Camera> targetCamera;             // none: the Camera on this object

  void SetTargets(const std::vector<Transform*>& t) { targets.assign(t.begin(), t.end()); }
  Camera* camera() const;
  // Where the camera would go for the current targets (false when there are none).
  bool ComputePose(Vector3& position, Quaternion& rotation) const;

  void LateUpdate() override;
  static void Reflect(TypeBuilder<MultiTargetCamera>& t);
};

}  // namespace rb
