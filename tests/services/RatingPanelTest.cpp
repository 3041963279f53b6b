/*
 * Works the rating panel through its buttons and checks the banner height at several screen
 * densities. The panel opens after level 1 or through ShowRateUs; a star button hands its number
 * to FillStar, and submit calls ButtonClick, which closes the panel and opens the store page for
 * four or five stars. Links go to a recording handler, so no browser is started. The URL handler
 * and the screen values are process-wide, so they are put back afterwards.
 */
#include <gtest/gtest.h>

#include "ServiceTestSupport.h"
#include "engine/Log.h"
#include "services/BannerResizer.h"
#include "services/InAppReviewController.h"
#include "services/RateUsPanel.h"
#include "engine/UI.h"
#include "engine/Prelude.h"

namespace {

using StudioBrisko::BannerResizer;
using StudioBrisko::InAppReviewController;
using StudioBrisko::RateUsPanel;

// The panel as a scene would build it: five star buttons bound to FillStar,
// five filled-star images and a submit button bound to ButtonClick.
class RatingPanelTest : public servicetest::ServiceScene {
 protected:
  void SetUp() override {
    // The base set-up must come first, because the objects below are made in its scene.
    ServiceScene::SetUp();
    // SetUrlHandler returns the handler it replaces, which is kept for TearDown. The lambda
    // captures this, so it must not stay installed longer than the fixture lives.
    previousHandler = Application::SetUrlHandler([this](const std::string& url) { opened.push_back(url); });
    Scene& scene = engine.scene();
    panelObject = scene.CreateObject("RateUsPanel");
    // Made inactive before the component is added, so the panel first becomes active when a test
    // opens it, with its stars and buttons already bound.
    panelObject->SetActive(false);
    panel = panelObject->AddComponent<RateUsPanel>();
    for (int i = 1; i <= 5; ++i) {
      GameObject* star = scene.CreateObject("Star" + std::to_string(i), panelObject);
      panel->stars.push_back(star);
      GameObject* b = scene.CreateObject("StarButton" + std::to_string(i), panelObject);
      auto* button = b->AddComponent<Button>();
      // The click is bound by method name and text argument. The argument counts from 1 and the
      // list from 0, so starButtons[2] fills three stars.
      button->onClickTarget = panelObject;
      button->onClickMethod = "FillStar";
      button->onClickArgument = std::to_string(i);
      panel->buttons.push_back(b);
      starButtons.push_back(button);
    }
    submit = scene.CreateObject("Submit", panelObject)->AddComponent<Button>();
    submit->onClickTarget = panelObject;
    submit->onClickMethod = "ButtonClick";
    panel->button = submit;
    review = scene.CreateObject("Review")->AddComponent<InAppReviewController>();
    review->RateUsPanel = panelObject;
  }
  void TearDown() override {
    Application::SetUrlHandler(previousHandler);
    ServiceScene::TearDown();
  }
  int ActiveStars() const {
    int n = 0;
    // Each bool adds 0 or 1 to the count.
    for (GameObject* s : panel->stars) n += s->activeSelf();
    return n;
  }

  Application::UrlHandler previousHandler;
  std::vector<std::string> opened;
  GameObject* panelObject = nullptr;
  RateUsPanel* panel = nullptr;
  std::vector<Button*> starButtons;
  Button* submit = nullptr;
  InAppReviewController* review = nullptr;
};

TEST_F(RatingPanelTest, SubmitWaitsForAStarAndFewStarsOpenNothing) {
  // Opens the panel by way of LevelManager and the review controller, not directly.
  levels->OnLevelCompleted(1);
  ASSERT_TRUE(panelObject->activeSelf());
  EXPECT_FALSE(submit->interactable);
  EXPECT_EQ(panel->rate, 0);
  EXPECT_EQ(ActiveStars(), 0);
  EXPECT_FALSE(submit->Click()) << "disabled until a star is pressed";
  EXPECT_TRUE(panelObject->activeSelf());

  // The third button lights stars 0 to 2 and leaves star 3 dark; choosing a rating also enables
  // submit.
  ASSERT_TRUE(starButtons[2]->Click());
  EXPECT_EQ(panel->rate, 3);
  EXPECT_EQ(ActiveStars(), 3);
  EXPECT_TRUE(panel->stars[2]->activeSelf());
  EXPECT_FALSE(panel->stars[3]->activeSelf());
  EXPECT_TRUE(submit->interactable);
  ASSERT_TRUE(submit->Click());
  EXPECT_FALSE(panelObject->activeSelf());
  // Three stars close the panel without opening a link.
  EXPECT_TRUE(opened.empty());
}

TEST_F(RatingPanelTest, FourOrFiveStarsOpenTheStorePage) {
  // Both rounds use the same panel, so the second also shows the reset: it must start with no
  // stars although four were lit before.
  for (int stars : {4, 5}) {
    opened.clear();
    review->ShowRateUs();
    ASSERT_TRUE(panelObject->activeSelf());
    EXPECT_FALSE(submit->interactable) << "a fresh panel each time";
    EXPECT_EQ(ActiveStars(), 0);
    starButtons[1]->Click();  // changing one's mind: the last star counts
    // The rating is a count and the list starts at 0, so four stars means index 3.
    starButtons[static_cast<size_t>(stars - 1)]->Click();
    EXPECT_EQ(ActiveStars(), stars);
    submit->Click();
    EXPECT_FALSE(panelObject->activeSelf());
    EXPECT_EQ(opened, std::vector<std::string>{servicetest::TestSettings().storePageUrl}) << stars;
  }
}

TEST_F(RatingPanelTest, MissingStoreLinkIsReported) {
  services::ServiceSettings settings = servicetest::TestSettings();
  settings.storePageUrl.clear();
  services::SetServiceSettings(settings);
  review->ShowRateUs();
  // Five stars would normally open the link, so the empty setting is the one reason that nothing
  // opens. The panel must close all the same.
  panel->FillStar(5);
  LogCapture log;
  panel->ButtonClick();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no store page link"));
  EXPECT_FALSE(panelObject->activeSelf());
}

TEST_F(RatingPanelTest, WithoutAHandlerTheLinkIsLogged) {
  // Removes the recording handler, which leaves the log as the place where the link appears.
  // TearDown restores the handler from before the test.
  Application::SetUrlHandler(nullptr);
  review->ShowRateUs();
  panel->FillStar(4);
  LogCapture log;
  panel->ButtonClick();
  EXPECT_TRUE(log.Contains("open URL: " + servicetest::TestSettings().storePageUrl));
}

TEST(BannerResizerTest, HeightIsFiftyFourDensityPixels) {
  // Exact halves go to the even neighbour, down for 80.5 and up for 81.5; other values go to the
  // nearest integer.
  EXPECT_EQ(StudioBrisko::RoundHalfToEven(80.5f), 80);
  EXPECT_EQ(StudioBrisko::RoundHalfToEven(81.5f), 82);
  EXPECT_EQ(StudioBrisko::RoundHalfToEven(80.51f), 81);
  EXPECT_EQ(StudioBrisko::RoundHalfToEven(80.49f), 80);
  EXPECT_EQ(StudioBrisko::RoundHalfToEven(0.5f), 0);
  // The expected height is 54 * dpi / 160, rounded: 400 dpi gives 135, and 0 dpi gives 0.
  struct Case {
    float dpi;
    int height;
  };
  // 120 and 280 dpi give exact halves (40.5, 94.5): they go to the even neighbour.
  const Case cases[] = {{160, 54}, {120, 40}, {280, 94}, {240, 81}, {320, 108},
                        {480, 162}, {640, 216}, {400, 135}, {0, 0}};
  // Screen values are global, so they are saved here and restored after the loop.
  const int width = Screen::width(), height = Screen::height();
  const float dpi = Screen::dpi();
  Engine engine;
  for (const Case& c : cases) {
    Screen::Set(width, height, c.dpi);
    GameObject* o = engine.scene().CreateObject("BannerArea");
    auto* rect = o->AddComponent<RectTransform>();
    // None of the expected heights is 50, so a rect left untouched cannot pass.
    rect->SetSizeDelta(Vector2(720, 50));
    auto* resizer = o->AddComponent<BannerResizer>();
    EXPECT_EQ(resizer->CalculateBannerHeight(), c.height) << c.dpi;
    EXPECT_EQ(rect->height(), static_cast<float>(c.height)) << c.dpi;
    EXPECT_EQ(rect->width(), 720) << "width kept";
  }
  Screen::Set(width, height, dpi);
}

}  // namespace
