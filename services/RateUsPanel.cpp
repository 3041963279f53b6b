/*
 * Runs a star rating panel: FillStar records the choice and lights the stars, and ButtonClick acts
 * on the stored rate and hides the panel. OnEnable resets the choice for each showing.
 */
#include "services/RateUsPanel.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"
#include "services/ServiceSettings.h"

namespace StudioBrisko {

void RateUsPanel::Reflect(TypeBuilder<RateUsPanel>& t) {
  t.TypeHelp("Five-star rating panel; 4 or 5 stars open the game's store page.");
  t.Field("rate", &RateUsPanel::rate);
  t.Field("button", &RateUsPanel::button).Help("Submit button.");
  t.Field("buttons", &RateUsPanel::buttons).Help("Star buttons.");
  t.Field("stars", &RateUsPanel::stars).Help("Filled-star images, first star first.");
  t.Method("FillStar", &RateUsPanel::FillStar);
  t.Method("ButtonClick", &RateUsPanel::ButtonClick);
}

void RateUsPanel::OnEnable() {
  // FillStar can enable the button but does not disable it, so the reset happens here.
  if (button) button->interactable = false;
  FillStar(0);
}

void RateUsPanel::FillStar(int32_t val) {
  rate = val;
  // A val of 3 lights indexes 0 to 2. A null entry is skipped but still counts as a position.
  for (size_t i = 0; i < stars.size(); ++i)
    if (stars[i]) stars[i]->SetActive(static_cast<int64_t>(i) < val);
  if (rate > 0 && button) button->interactable = true;
}

void RateUsPanel::ButtonClick() {
  if (rate > 3) {
    const std::string& link = services::GetServiceSettings().storePageUrl;
    if (link.empty()) Log::Error("RateUsPanel: no store page link in the service settings; nothing opened", gameObject());
    else Application::OpenURL(link);
  }
  // Runs for low ratings and for a missing link too.
  gameObject()->SetActive(false);
}

}  // namespace StudioBrisko
