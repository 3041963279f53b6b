// Sizes the screen area reserved for the banner: 54 density-independent pixels.
#pragma once

#include <cstdint>

#include "engine/GameObject.h"
#include "engine/Prelude.h"

namespace StudioBrisko {

class BannerResizer : public Component {
  RB_COMPONENT(BannerResizer)

 public:
  static void Reflect(TypeBuilder<BannerResizer>& t);

  // Screen dpi / 160 x 54, rounded to the nearest integer, halves to even.
  int32_t CalculateBannerHeight() const;

  void Awake() override;
};

// Nearest integer, halves going to the even neighbour.
int32_t RoundHalfToEven(float value);

}  // namespace StudioBrisko
