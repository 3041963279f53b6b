// The game's own five-star rating panel: the submit button stays disabled
// until a star is chosen; four or five stars send the player to the store page.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/GameObject.h"
#include "engine/UI.h"
#include "engine/Prelude.h"

namespace StudioBrisko {

class RateUsPanel : public Component {
  RB_COMPONENT(RateUsPanel)

 public:
  static void Reflect(TypeBuilder<RateUsPanel>& t);

  int32_t rate = 0;                 // stars chosen
  Handle<Button> button;                     // submit
  std::vector<Handle<GameObject>> buttons;  // the star buttons (bound to FillStar in the scene)
  std::vector<Handle<GameObject>> stars;    // filled-star images, first star first

  void FillStar(int32_t val);
  void ButtonClick();

  void OnEnable() override;
};

}  // namespace StudioBrisko
