#pragma once
// Plays levels 1..N in a row with the player bot, as a player of the game would:
// the level's own state machines report the level moments and ask for ads; the
// campaign reloads the scene for the next level (or the level's flow reloads it
// for a retry) and answers the rating panel when it opens (five stars, submit).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CampaignOptions {
  int levels = 1;
  uint64_t seed = 1;
  std::string level;      // level file played at every level number; empty = the arena
  std::string settings;   // remote settings document
  std::string ads;        // simulated ad network
  std::string analytics;  // JSON-lines analytics output
  double maxSecondsPerLevel = 300.0;  // game seconds before a level counts as unfinished
  double afterWinSeconds = 3.0;       // time left for the end-of-level moments before moving on
  float frameSeconds = 1.0f / 60.0f;
  // Called after every frame with the level being played and its game seconds so far.
  std::function<void(int level, double levelSeconds)> onFrame;
};

struct CampaignLevel {
  int level = 0;
  std::string result;  // "won" or "unfinished"
  int attempts = 0;
  double gameSeconds = 0;
  int64_t adsShown = 0;
  int64_t eventsSent = 0;
  bool ratingAnswered = false;
};

struct CampaignReport {
  uint64_t seed = 1;
  std::vector<CampaignLevel> levels;
  bool finite = true;
  double wallSeconds = 0;
};

// Throws FightSetupError (see FightRunner.h) for bad options or files.
CampaignReport RunCampaign(const CampaignOptions& options);
std::string CampaignReportJson(const CampaignReport& r);
std::string CampaignReportText(const CampaignReport& r);
