/*
 * Plays a row of levels in one engine with a bot at the controls and turns the outcome into a
 * report, as JSON or text. One loop runs a frame at a time and checks the scene for broken poses,
 * a rating panel, a reload, a win and the time limit, in that order. The figures of the level in
 * play gather in one record, which is closed and copied to the report on a win or at the limit.
 * The clock and the service counters are not reset between levels, so a level is measured as the
 * difference from its start.
 */
#include "app/runner/Campaign.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/runner/FightRunner.h"
#include "app/runner/PlayerBot.h"
#include "combat/HitController.h"
#include "engine/SceneLoader.h"
#include "engine/UI.h"
#include "engine/Prelude.h"
#include "fighter/RagdollCharacter.h"
#include "services/LevelManager.h"
#include "services/RateUsPanel.h"
#include "services/ServiceSetup.h"

namespace {

// One dead object under one of the tags is enough. Tagged objects without a HitController do not
// count as dead.
bool AnyDead(Scene& scene, std::initializer_list<const char*> tags) {
  for (const char* tag : tags)
    for (GameObject* o : scene.FindGameObjectsWithTag(tag))
      if (auto* h = o->GetComponent<HitController>(); h && h->dead) return true;
  return false;
}

bool AllPosesFinite(Scene& scene) {
  for (auto* f : scene.FindObjectsOfType<RagdollCharacter>())
    for (GameObject* part : f->PlayerParts)
      if (part && !(IsFinite(part->transform().position()) && IsFinite(part->transform().rotation()))) return false;
  return true;
}

// A person answering the rating panel: the fifth star, then submit.
bool AnswerRatingPanel(Scene& scene) {
  auto* panel = scene.FindObjectOfType<StudioBrisko::RateUsPanel>();
  if (!panel) return false;
  if (panel->buttons.size() >= 5 && panel->buttons[4])
    if (auto* star = panel->buttons[4]->GetComponent<Button>()) star->Click();
  if (panel->button) panel->button->Click();
  return true;
}

int64_t AdsShown(const services::ServiceCounters& c) { return c.interstitialsShown + c.rewardedShown; }

std::string Fixed(double v, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", d, v);
  return buf;
}

}  // namespace

CampaignReport RunCampaign(const CampaignOptions& options) {
  const auto wallStart = std::chrono::steady_clock::now();
  if (options.levels < 1) throw FightSetupError("--levels must be at least 1");
  RegisterGameTypes();
  Engine engine;
  engine.SetSeed(options.seed);
  ConfigureServicesForRun({options.settings, options.ads, options.analytics});
  services::EnsureServiceObject(engine.scene());
  StudioBrisko::LevelManager* levels = StudioBrisko::LevelManager::Instance;
  if (!levels) throw FightSetupError("the game services did not start (no LevelManager)");
  PlayerBot bot(engine, options.seed);
  engine.SetInputDriver(&bot);

  const std::string levelFile = options.level.empty() ? DefaultLevelPath() : options.level;
  // The game's loader announces the level before its scene starts.
  levels->OnLevelLoaded(1);
  try {
    engine.LoadLevel(levelFile);
  } catch (const SceneLoadError& e) {
    // The bot is declared after the engine and so is destroyed first; detaching it keeps the
    // engine from holding a pointer to a dead driver.
    engine.SetInputDriver(nullptr);
    throw FightSetupError(e.what());
  }
  // Without both sides no level can be won, and the campaign would only stop at
  // the time limit.
  if (const std::string why = WhyNoFight(engine.scene()); !why.empty()) {
    engine.SetInputDriver(nullptr);
    throw FightSetupError(levelFile + ": " + why);
  }

  CampaignReport report;
  report.seed = options.seed;
  CampaignLevel current;
  current.level = 1;
  current.attempts = 1;
  services::ServiceCounters atStart = services::SnapshotCounters();
  double levelStart = engine.clock().time;
  double wonAt = -1;
  int loadsSeen = engine.levelLoadCount();

  // Fills in the result and the differences since levelStart and atStart, then stores a copy.
  // Before another level is played, current, levelStart and atStart have to be set anew.
  auto close = [&](const char* result) {
    const services::ServiceCounters now = services::SnapshotCounters();
    current.result = result;
    current.gameSeconds = engine.clock().time - levelStart;
    current.adsShown = AdsShown(now) - AdsShown(atStart);
    current.eventsSent = now.analyticsEvents - atStart.analyticsEvents;
    report.levels.push_back(current);
  };

  for (;;) {
    engine.RunFrame(options.frameSeconds);
    Scene& scene = engine.scene();
    if (!AllPosesFinite(scene)) report.finite = false;
    if (AnswerRatingPanel(scene)) current.ratingAnswered = true;

    if (engine.levelLoadCount() != loadsSeen) {
      // The level's flow reloaded the scene: the level is tried again.
      loadsSeen = engine.levelLoadCount();
      // levelStart and atStart stay as they are, so time, ads and events add up over the attempts,
      // and the time limit covers them together. Clearing wonAt drops a win whose waiting time the
      // reload cut short.
      current.attempts++;
      wonAt = -1;
      continue;
    }
    const double now = engine.clock().time;
    if (options.onFrame) options.onFrame(current.level, now - levelStart);
    // The first frame with an enemy down and no player down sets the win time; deaths after that
    // do not change it.
    if (wonAt < 0 && AnyDead(scene, {"Enemy", "Boss"}) && !AnyDead(scene, {"Player"})) wonAt = now;
    // A win seen at 41.0 s with 3 s to wait closes at the first frame from 44.0 s on.
    if (wonAt >= 0 && now >= wonAt + options.afterWinSeconds) {
      close("won");
      if (current.level >= options.levels) break;
      const int next = current.level + 1;
      current = CampaignLevel{};
      current.level = next;
      current.attempts = 1;
      // Taken before the announcement below, so events it causes count for the new level.
      atStart = services::SnapshotCounters();
      levelStart = now;
      wonAt = -1;
      levels->OnLevelLoaded(next);
      engine.RequestReload();
      engine.RunFrame(options.frameSeconds);  // the reload happens at the end of this frame
      // Reading the count again keeps this reload from being taken for a retry at the top of the
      // loop.
      loadsSeen = engine.levelLoadCount();
      continue;
    }
    // Tested after the win, so a win whose wait ends in this very frame still counts. The next
    // level is reached only through a win, so the campaign ends here.
    if (now - levelStart >= options.maxSecondsPerLevel) {
      close("unfinished");
      break;
    }
  }
  engine.SetInputDriver(nullptr);
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return report;
}

std::string CampaignReportJson(const CampaignReport& r) {
  nlohmann::ordered_json j;
  j["seed"] = r.seed;
  j["levels"] = nlohmann::ordered_json::array();
  for (const auto& l : r.levels) {
    nlohmann::ordered_json lj;
    lj["level"] = l.level;
    lj["result"] = l.result;
    lj["attempts"] = l.attempts;
    // Rounded to six decimals: 12.34567891 becomes 12.345679.
    lj["game_seconds"] = std::round(l.gameSeconds * 1e6) / 1e6;
    lj["ads_shown"] = l.adsShown;
    lj["events_sent"] = l.eventsSent;
    lj["rating_answered"] = l.ratingAnswered;
    j["levels"].push_back(std::move(lj));
  }
  j["finite"] = r.finite;
  j["wall_seconds"] = std::round(r.wallSeconds * 1e4) / 1e4;
  return j.dump();
}

std::string CampaignReportText(const CampaignReport& r) {
  std::ostringstream os;
  os << "ragbrawl campaign (seed " << r.seed << ")\n";
  for (const auto& l : r.levels) {
    os << "  level " << l.level << ": " << l.result << " after " << l.attempts
       << (l.attempts == 1 ? " attempt, " : " attempts, ") << Fixed(l.gameSeconds, 1) << " s of game time, "
       << l.adsShown << (l.adsShown == 1 ? " ad" : " ads") << " shown, " << l.eventsSent
       << (l.eventsSent == 1 ? " event" : " events") << " sent" << (l.ratingAnswered ? ", rated five stars" : "")
       << "\n";
  }
  os << "  " << Fixed(r.wallSeconds, 2) << " s wall" << (r.finite ? "" : ", NON-FINITE POSES SEEN") << "\n";
  return os.str();
}
