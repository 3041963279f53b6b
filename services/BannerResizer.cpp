/*
 * Computes the banner's pixel height from the screen density and applies it once, when the
 * component awakes. A later change of density does not resize the rectangle.
 */
#include "services/BannerResizer.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/UI.h"
#include "engine/Prelude.h"

namespace StudioBrisko {

int32_t RoundHalfToEven(float value) {
  const float lower = std::floor(value);
  const float diff = value - lower;
  // Examples: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, since floor yields -3, which is odd, and
  // one is added.
  float result = lower;
  if (diff > 0.5f) result = lower + 1.0f;
  else if (diff == 0.5f) result = std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
  return static_cast<int32_t>(result);
}

void BannerResizer::Reflect(TypeBuilder<BannerResizer>& t) {
  t.TypeHelp("Sets its rectangle's height to the banner height (54 dp) when created.");
  t.Property("CalculateBannerHeight", [](const BannerResizer& b) { return static_cast<int>(b.CalculateBannerHeight()); });
}

// At 160 dpi this gives 54; at 200 dpi, 67.5 becomes 68; at 120 dpi, 40.5 becomes 40.
int32_t BannerResizer::CalculateBannerHeight() const { return RoundHalfToEven(Screen::dpi() / 160.0f * 54.0f); }

void BannerResizer::Awake() {
  RectTransform* rect = GetComponent<RectTransform>();
  if (!rect) {
    Log::Warning("BannerResizer: no RectTransform on this object; nothing resized", gameObject());
    return;
  }
  rect->SetHeight(static_cast<float>(CalculateBannerHeight()));
}

}  // namespace StudioBrisko
