// The user-interface pieces the service screens use: a button that can be
// made non-interactable and calls an operation by name when pressed, and a
// screen rectangle with a size. Stand-ins until the engine's user-interface
// layer provides these.
#pragma once

#include <string>

#include "engine/GameObject.h"

namespace StudioBrisko {

class UiButton : public Component {
  RB_COMPONENT(UiButton)

 public:
  static void Reflect(TypeBuilder<UiButton>& t);

  bool interactable = true;
  // What a press calls: an operation by name on a component of the target
  // object, with an optional argument (text, converted to the operation's type).
  GameObject* onClickTarget = nullptr;
  std::string onClickMethod;
  std::string onClickArgument;

  // A press: does nothing unless the button is interactable and active.
  // Returns whether the bound operation ran.
  bool Click();
  void OnPointerDown() override { Click(); }
};

class UiRect : public Component {
  RB_COMPONENT(UiRect)

 public:
  static void Reflect(TypeBuilder<UiRect>& t);

  float width = 0;
  float height = 0;
};

}  // namespace StudioBrisko
