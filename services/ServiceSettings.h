// Identifiers of the game's accounts with its service providers (ad units,
// attribution tokens, store page). They live in a settings asset so that a
// build for another account changes data, not code.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace services {

struct ServiceSettings {
  std::vector<std::string> bannerAdUnits;
  std::vector<std::string> interstitialAdUnits;
  std::vector<std::string> rewardedAdUnits;
  std::vector<std::string> richMediaRewardedAdUnits;
  std::map<int, std::string> attributionTokens;  // milestone level -> token
  std::string storePageUrl;
};

// Parses a settings asset. Every problem is reported (file, field, reason) in
// `errors`; entries with a problem are left out, the rest is kept.
ServiceSettings ParseServiceSettings(const std::string& text, const std::string& sourceName,
                                     std::vector<std::string>* errors);

// The settings of this run: loaded on first use from services.json in the
// engine's asset folder (problems are logged), unless set explicitly.
const ServiceSettings& GetServiceSettings();
void SetServiceSettings(const ServiceSettings& settings);
// Loads the settings of this run now, if they are not loaded yet, and says
// whether the asset was whole: false with the file, field and reason of its
// first problem in `error`. A program checks this before it runs anything.
bool CheckServiceSettings(std::string* error);
// Forgets the loaded settings so the next use reads the asset again.
void ResetServiceSettings();

// Shapes issued by the providers: ad units are 32 hexadecimal characters,
// attribution tokens 6 lower-case letters or digits.
bool IsAdUnitId(const std::string& id);
bool IsAttributionToken(const std::string& token);

}  // namespace services
