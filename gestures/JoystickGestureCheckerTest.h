#pragma once
// The practice screen: runs a list of gestures through a guided checker, marks
// the current one in a list, advances on success (wrapping after the last),
// repeats on failure and flashes a correct / incorrect icon for one second.
#include <cstdint>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Prelude.h"
#include "gestures/DemoGestureListEntry.h"
#include "gestures/GestureAssets.h"
#include "gestures/JoystickGestureChecker.h"
#include "gestures/ScreenWidgets.h"

namespace Nubbly {

class JoystickGestureCheckerTest : public Component {
  RB_COMPONENT(JoystickGestureCheckerTest)

 public:
  static void Reflect(TypeBuilder<JoystickGestureCheckerTest>& t);

  Handle<JoystickGestureChecker> gestureChecker;
  Handle<GameObject> currentGesture;
  Handle<Image> currentGestureIcon;
  Handle<GameObject> gestureListEntryTemplate;
  Handle<Transform> gestureListContentRoot;
  Handle<GameObject> correctIcon;
  Handle<GameObject> incorrectIcon;
  std::vector<GestureDefinitionRef> gesturesToCheck;
  Handle<VirtualJoystick> joystick;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  std::int32_t CurrentGestureIndex() const { return _gestureIndex; }
  const std::vector<Handle<DemoGestureListEntry>>& GestureListEntries() const { return _gestureListEntries; }

 private:
  void OnSuccess();
  void OnFail();
  Routine ShowFeedback(bool correct);
  void TryNextGesture();
  void RetryGesture();
  void EnterRow(std::size_t index);
  void ExitRow(std::size_t index);

  std::int32_t _gestureIndex = 0;
  std::vector<Handle<DemoGestureListEntry>> _gestureListEntries;

  Handle<JoystickGestureChecker> _subscribedTo;
  GestureEvent<JoystickGestureChecker::GestureDetectionEvent>::Handle _successHandle = 0;
  GestureEvent<JoystickGestureChecker::GestureDetectionEvent>::Handle _failHandle = 0;
};

}  // namespace Nubbly
