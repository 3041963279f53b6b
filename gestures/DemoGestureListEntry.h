#pragma once
// Rows of the two gesture lists: a practice-list row (name, current marker) and
// a detection-list row (the detected gesture's picture).
#include <string>

#include "engine/GameObject.h"
#include "engine/Prelude.h"
#include "gestures/JoystickGestureDefinition.h"
#include "gestures/ScreenWidgets.h"

namespace Nubbly {

class DemoGestureListEntry : public Component {
  RB_COMPONENT(DemoGestureListEntry)

 public:
  static void Reflect(TypeBuilder<DemoGestureListEntry>& t);

  Handle<Text> gestureNameLabel;
  Handle<GameObject> currentGestureIcon;

  bool IsCurrent() const { return _isCurrent; }

  void Initialize(const std::string& gestureName);
  void Enter();
  void Exit();

 private:
  bool _isCurrent = false;
};

class DetectedGestureListEntry : public Component {
  RB_COMPONENT(DetectedGestureListEntry)

 public:
  static void Reflect(TypeBuilder<DetectedGestureListEntry>& t);

  Handle<Image> detectedGestureIcon;

  void Initialize(const JoystickGestureDefinition& gesture);
};

}  // namespace Nubbly
