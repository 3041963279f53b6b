/*
 * Feeds the stick to the continuous detector each frame and adds a row to the stack for each
 * gesture it reports. The detection event is connected only while the component is enabled. New
 * rows go in just below the header, so the newest is at the top and the oldest is last, which is
 * the one dropped when the stack is full.
 */
#include "gestures/ReverseDetectionDemo.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Prelude.h"
#include "gestures/DemoGestureListEntry.h"

namespace Nubbly {

void ReverseDetectionDemo::Reflect(TypeBuilder<ReverseDetectionDemo>& t) {
  t.TypeHelp("Detection screen: feeds the continuous detector and stacks the detected gestures.");
  t.Field("checker", &ReverseDetectionDemo::checker).Header("Gesture Checker");
  t.Field("gestureStackContentRoot", &ReverseDetectionDemo::gestureStackContentRoot)
      .Header("UI")
      .Help("Where detected gesture entries go.");
  t.Field("detectedGestureListEntryTemplate", &ReverseDetectionDemo::detectedGestureListEntryTemplate);
  t.Field("joystick", &ReverseDetectionDemo::joystick);
}

void ReverseDetectionDemo::OnEnable() {
  if (!checker) return;
  // OnDisable removes the handle from this remembered checker, so enabling again does not leave
  // two subscriptions and double rows.
  _subscribedTo = checker;
  _detectedHandle = checker->OnGestureDetected.Add([this](const JoystickGestureDefinition& g) { GestureDetected(g); });
}

void ReverseDetectionDemo::OnDisable() {
  if (!_subscribedTo) return;
  _subscribedTo->OnGestureDetected.Remove(_detectedHandle);
  _subscribedTo = nullptr;
}

void ReverseDetectionDemo::Update() {
  // Searched again each frame until a joystick turns up; meanwhile the input axes drive the
  // detector.
  if (!joystick) {
    if (GameObject* o = GameObject::FindWithTag("Joystick")) joystick = o->GetComponent<VirtualJoystick>();
  }
  if (!checker) return;
  if (joystick) {
    const Vector2 d = joystick->Direction();
    checker->UpdateCheck(d.x, d.y);
  } else {
    checker->UpdateCheck(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
  }
}

void ReverseDetectionDemo::GestureDetected(const JoystickGestureDefinition& gesture) {
  if (!gestureStackContentRoot || !detectedGestureListEntryTemplate) return;
  // The count includes the header, and the last index, one below the maximum, holds the oldest
  // row.
  if (gestureStackContentRoot->childCount() == static_cast<std::size_t>(GESTURES_TO_DISPLAY_MAX)) {
    // Removed at the end of the frame; until then it still counts as a child.
    Destroy(gestureStackContentRoot->GetChild(GESTURES_TO_DISPLAY_MAX - 1)->gameObject());
  }
  GameObject* row = Instantiate(detectedGestureListEntryTemplate, gestureStackContentRoot);
  if (!row) return;
  // A row whose template lacks the entry component is still stacked, only without the gesture's
  // details.
  if (auto* entry = row->GetComponent<DetectedGestureListEntry>()) entry->Initialize(gesture);
  // The first child is the container's own header and never moves.
  row->transform().SetSiblingIndex(1);
}

}  // namespace Nubbly
