/*
 * Fills the rows' widgets and switches the current marker on and off. Every widget handle is
 * tested before use, so a row with an unassigned widget skips that part.
 */
#include "gestures/DemoGestureListEntry.h"

namespace Nubbly {

void DemoGestureListEntry::Reflect(TypeBuilder<DemoGestureListEntry>& t) {
  t.Field("gestureNameLabel", &DemoGestureListEntry::gestureNameLabel);
  t.Field("currentGestureIcon", &DemoGestureListEntry::currentGestureIcon);
  // Registered with a getter only; the flag changes through Enter and Exit.
  t.Property("IsCurrent", [](const DemoGestureListEntry& e) { return e.IsCurrent(); });
  t.Method("Enter", &DemoGestureListEntry::Enter);
  t.Method("Exit", &DemoGestureListEntry::Exit);
}

void DemoGestureListEntry::Initialize(const std::string& gestureName) {
  if (gestureNameLabel) gestureNameLabel->SetText(gestureName);
}

// The flag is set even when there is no icon, so IsCurrent does not depend on the widget.
void DemoGestureListEntry::Enter() {
  _isCurrent = true;
  if (currentGestureIcon) currentGestureIcon->SetActive(true);
}

void DemoGestureListEntry::Exit() {
  _isCurrent = false;
  if (currentGestureIcon) currentGestureIcon->SetActive(false);
}

void DetectedGestureListEntry::Reflect(TypeBuilder<DetectedGestureListEntry>& t) {
  t.Field("detectedGestureIcon", &DetectedGestureListEntry::detectedGestureIcon);
}

// Takes only the picture from the definition; the name and path are not used.
void DetectedGestureListEntry::Initialize(const JoystickGestureDefinition& gesture) {
  // Same sprite as the definition's own: the whole texture, pivot bottom-left.
  if (detectedGestureIcon) ShowSprite(*detectedGestureIcon, MakeWholeTextureSprite(gesture.gestureTexture));
}

}  // namespace Nubbly
