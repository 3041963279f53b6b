/*
 * Runs the listed gestures one after another through the checker. Start builds the rows,
 * subscribes and begins the first gesture; Update feeds the stick to the checker, whose result
 * events come back during that same call. OnSuccess and OnFail then show the icon and begin the
 * next check, so the following frame already works on it. _gestureIndex selects both the gesture
 * and its row, which is why the two lists must stay aligned.
 */
#include "gestures/JoystickGestureCheckerTest.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace Nubbly {

void JoystickGestureCheckerTest::Reflect(TypeBuilder<JoystickGestureCheckerTest>& t) {
  t.TypeHelp("Practice screen: runs a list of gestures through a guided checker.");
  t.Field("gestureChecker", &JoystickGestureCheckerTest::gestureChecker);
  t.Field("currentGesture", &JoystickGestureCheckerTest::currentGesture);
  t.Field("currentGestureIcon", &JoystickGestureCheckerTest::currentGestureIcon);
  t.Field("gestureListEntryTemplate", &JoystickGestureCheckerTest::gestureListEntryTemplate);
  t.Field("gestureListContentRoot", &JoystickGestureCheckerTest::gestureListContentRoot);
  t.Field("correctIcon", &JoystickGestureCheckerTest::correctIcon);
  t.Field("incorrectIcon", &JoystickGestureCheckerTest::incorrectIcon);
  t.Field("gesturesToCheck", &JoystickGestureCheckerTest::gesturesToCheck);
  t.Field("joystick", &JoystickGestureCheckerTest::joystick);
}

void JoystickGestureCheckerTest::Start() {
  // The code below reads element 0 and TryNextGesture divides by the list size, so neither may run
  // on an empty list. Returning before the subscription also leaves OnDestroy with nothing to
  // undo.
  if (gesturesToCheck.empty()) {
    Log::Warning("No gestures to check!", gameObject());
    return;
  }
  if (!gestureChecker) {
    Log::Warning("JoystickGestureChecker reference not linked in inspector.", gameObject());
    return;
  }

  // A null gesture still gets a row, with an empty name.
  for (const auto& gesture : gesturesToCheck) {
    DemoGestureListEntry* entry = nullptr;
    if (gestureListEntryTemplate) {
      GameObject* row = Instantiate(gestureListEntryTemplate, gestureListContentRoot);
      entry = row ? row->GetComponent<DemoGestureListEntry>() : nullptr;
      if (!entry) Log::Error("The practice list row template has no DemoGestureListEntry.", gameObject());
    }
    // A row that could not be made keeps its place, so rows stay aligned with gestures.
    if (entry) entry->Initialize(gesture ? gesture->gestureName : std::string());
    _gestureListEntries.push_back(entry);
  }

  EnterRow(0);
  _gestureIndex = 0;
  if (currentGesture) currentGesture->SetActive(true);
  if (currentGestureIcon && gesturesToCheck[0]) ShowSprite(*currentGestureIcon, gesturesToCheck[0]->gestureSprite());

  // Remembered separately so that OnDestroy removes the handles from the checker that issued them,
  // even if the gestureChecker field has been changed since.
  _subscribedTo = gestureChecker;
  _successHandle = gestureChecker->OnGestureCompleted.Add([this] { OnSuccess(); });
  _failHandle = gestureChecker->OnGestureFailed.Add([this] { OnFail(); });
  gestureChecker->BeginChecking(gesturesToCheck[0]);
}

void JoystickGestureCheckerTest::Update() {
  if (!gestureChecker) return;
  // A linked on-screen joystick replaces the input axes entirely; the two are not combined.
  if (joystick) {
    const Vector2 d = joystick->Direction();
    gestureChecker->UpdateCheck(d.x, d.y);
  } else {
    gestureChecker->UpdateCheck(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
  }
}

// The listeners capture `this`, so they must be gone from the checker before this component is.
void JoystickGestureCheckerTest::OnDestroy() {
  if (!_subscribedTo) return;
  _subscribedTo->OnGestureCompleted.Remove(_successHandle);
  _subscribedTo->OnGestureFailed.Remove(_failHandle);
  _subscribedTo = nullptr;
}

void JoystickGestureCheckerTest::OnSuccess() {
  // Ends feedback that is still waiting. Otherwise a result at 0.0 s would hide, at 1.0 s, the
  // icon shown for a result at 0.6 s, which is due to stay until 1.6 s.
  StopAllCoroutines();
  StartCoroutine(ShowFeedback(true));
  TryNextGesture();
}

void JoystickGestureCheckerTest::OnFail() {
  StopAllCoroutines();
  StartCoroutine(ShowFeedback(false));
  RetryGesture();
}

Routine JoystickGestureCheckerTest::ShowFeedback(bool correct) {
  // Both icons are set, because feedback that was cut short may have left the other one visible.
  if (correctIcon) correctIcon->SetActive(correct);
  if (incorrectIcon) incorrectIcon->SetActive(!correct);
  co_await WaitForSeconds(1.0f);
  if (correctIcon) correctIcon->SetActive(false);
  if (incorrectIcon) incorrectIcon->SetActive(false);
}

void JoystickGestureCheckerTest::TryNextGesture() {
  ExitRow(static_cast<std::size_t>(_gestureIndex));
  // Wraps after the last gesture: with three gestures, index 2 becomes (2 + 1) % 3 = 0. With a
  // single gesture, the same row is left and entered again.
  _gestureIndex = (_gestureIndex + 1) % static_cast<std::int32_t>(gesturesToCheck.size());
  EnterRow(static_cast<std::size_t>(_gestureIndex));
  const GestureDefinitionRef& next = gesturesToCheck[static_cast<std::size_t>(_gestureIndex)];
  // A null gesture or one without a texture needs no special case for the check itself;
  // BeginChecking does its own test for null.
  if (currentGestureIcon && next) ShowSprite(*currentGestureIcon, next->gestureSprite());
  gestureChecker->BeginChecking(next);
}

// The row and picture already show this gesture, so only the check restarts. The checker went idle
// before raising the failure, so this does not trigger its warning about a running gesture.
void JoystickGestureCheckerTest::RetryGesture() {
  gestureChecker->BeginChecking(gesturesToCheck[static_cast<std::size_t>(_gestureIndex)]);
}

// Rows that could not be made are null in the list and are skipped here, as are indexes beyond its
// end.
void JoystickGestureCheckerTest::EnterRow(std::size_t index) {
  if (index < _gestureListEntries.size() && _gestureListEntries[index]) _gestureListEntries[index]->Enter();
}

void JoystickGestureCheckerTest::ExitRow(std::size_t index) {
  if (index < _gestureListEntries.size() && _gestureListEntries[index]) _gestureListEntries[index]->Exit();
}

}  // namespace Nubbly
