/*
 * Keeps one set of service identifiers for each engine context, read from services.json the first
 * time it is needed. Parsing checks the fields separately and collects the problems as text, so a
 * partly faulty asset still yields its good entries. The settings and their problem list share one
 * slot and change together: loading, setting and resetting each touch both. The getter and the
 * check both load on demand; the getter logs the problems, while the check hands the first one to
 * its caller.
 */
#include "services/ServiceSettings.h"
#include "engine/JsonText.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Prelude.h"
#include "services/ServiceLog.h"

namespace services {

namespace {

// The settings of this engine's run and the problems of the asset they came from.
struct SettingsSlot {
  // Null means not loaded yet; both public readers test this to decide whether to read the asset.
  std::unique_ptr<ServiceSettings> settings;
  std::vector<std::string> loadProblems;
};
std::unique_ptr<ServiceSettings>& Current() { return EngineContext::Current().Get<SettingsSlot>().settings; }

// Picks the folder in this order: the running engine's, a non-empty RAGBRAWL_ASSETS, the folder
// fixed at build time, and last the relative path assets.
std::string AssetDir() {
  if (Engine* engine = Engine::Current(); engine && !engine->assetDir().empty()) return engine->assetDir();
  if (const char* env = std::getenv("RAGBRAWL_ASSETS"); env && *env) return env;
#ifdef RAGBRAWL_ASSET_DIR
  return RAGBRAWL_ASSET_DIR;
#else
  return "assets";
#endif
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool IsAdUnitId(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!IsHex(c)) return false;
  return true;
}

bool IsAttributionToken(const std::string& token) {
  if (token.size() != 6) return false;
  for (char c : token)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

ServiceSettings ParseServiceSettings(const std::string& text, const std::string& sourceName,
                                     std::vector<std::string>* errors) {
  using nlohmann::json;
  ServiceSettings out;
  // An empty field name stands for the whole document, so the text goes from the source name
  // straight to the reason. With a null `errors` the problems are dropped silently.
  auto fail = [&](const std::string& field, const std::string& reason) {
    if (errors) errors->push_back(sourceName + ": " + (field.empty() ? "" : field + ": ") + reason);
  };
  json doc;
  if (JsonTextError e; !ParseJsonText(text, doc, e)) {
    fail("", "not readable JSON: " + e.Describe());
    return out;
  }
  if (!doc.is_object()) {
    fail("", "not a JSON object");
    return out;
  }
  for (const auto& [key, value] : doc.items()) {
    if (key != "ads" && key != "attribution_tokens" && key != "store_page_url") fail(key, "unknown field");
  }

  auto readUnits = [&](const json& ads, const char* field, std::vector<std::string>& target) {
    const std::string path = std::string("ads.") + field;
    auto it = ads.find(field);
    if (it == ads.end()) {
      fail(path, "missing");
      return;
    }
    if (!it->is_array()) {
      fail(path, "not an array");
      return;
    }
    for (size_t i = 0; i < it->size(); ++i) {
      const json& id = (*it)[i];
      // The type test must come first, because get<std::string>() throws on a value that is not a
      // string.
      if (!id.is_string() || !IsAdUnitId(id.get<std::string>())) {
        fail(path + "[" + std::to_string(i) + "]", "not an ad unit identifier (32 hexadecimal characters)");
        continue;
      }
      target.push_back(id.get<std::string>());
    }
  };
  if (auto ads = doc.find("ads"); ads == doc.end() || !ads->is_object()) {
    fail("ads", ads == doc.end() ? "missing" : "not an object");
  } else {
    // Since rich_media_rewarded may be left out, a misspelling of it would go unnoticed without
    // this check.
    for (const auto& [key, value] : ads->items()) {
      if (key != "banner" && key != "interstitial" && key != "rewarded" && key != "rich_media_rewarded")
        fail("ads." + key, "unknown field");
    }
    readUnits(*ads, "banner", out.bannerAdUnits);
    readUnits(*ads, "interstitial", out.interstitialAdUnits);
    readUnits(*ads, "rewarded", out.rewardedAdUnits);
    if (ads->contains("rich_media_rewarded")) readUnits(*ads, "rich_media_rewarded", out.richMediaRewardedAdUnits);
  }

  if (auto tokens = doc.find("attribution_tokens"); tokens == doc.end() || !tokens->is_object()) {
    fail("attribution_tokens", tokens == doc.end() ? "missing" : "not an object");
  } else {
    for (const auto& [key, value] : tokens->items()) {
      const std::string path = "attribution_tokens." + key;
      char* end = nullptr;
      // strtol stops after the number, so "12a" leaves `end` on the a and is refused below. A
      // number too large for long comes back as its limit, which the upper bound also refuses.
      long level = std::strtol(key.c_str(), &end, 10);
      if (key.empty() || *end != '\0' || level <= 0 || level > 1000000) {
        fail(path, "the key must be a level number");
        continue;
      }
      if (!value.is_string() || !IsAttributionToken(value.get<std::string>())) {
        fail(path, "not an attribution token (6 lower-case letters or digits)");
        continue;
      }
      out.attributionTokens[static_cast<int>(level)] = value.get<std::string>();
    }
  }

  if (auto url = doc.find("store_page_url"); url == doc.end() || !url->is_string()) {
    fail("store_page_url", url == doc.end() ? "missing" : "not a string");
  } else {
    // Searching with rfind from position 0 can match only at the very start, so each test below is
    // a prefix test.
    const std::string link = url->get<std::string>();
    // Only links a store page can have; anything else would let the settings
    // file make the game open arbitrary local targets.
    if (link.rfind("https://", 0) != 0 && link.rfind("market://", 0) != 0) {
      fail("store_page_url", "must start with https:// or market://");
    } else {
      out.storePageUrl = link;
    }
  }
  return out;
}

namespace {
// Problems of the asset as it was loaded, for CheckServiceSettings.
std::vector<std::string>& LoadProblems() { return EngineContext::Current().Get<SettingsSlot>().loadProblems; }

// Reads services.json into the settings of this run, keeping its problems.
void LoadNow(bool log) {
  const std::string path = AssetDir() + "/services.json";
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string>& errors = LoadProblems();
  errors.clear();
  if (!in) {
    errors.push_back(path + ": cannot be opened");
    if (log)
      LogError("service settings " + path + ": cannot be opened; ads, attribution and the store page are unavailable");
    // Storing empty settings marks the load as done, so a missing file is reported once and not
    // reopened on every use.
    Current() = std::make_unique<ServiceSettings>();
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  Current() = std::make_unique<ServiceSettings>(ParseServiceSettings(text.str(), path, &errors));
  if (log)
    for (const std::string& e : errors) LogError("service settings " + e);
}

}  // namespace

const ServiceSettings& GetServiceSettings() {
  if (!Current()) LoadNow(true);
  return *Current();
}

bool CheckServiceSettings(std::string* error) {
  if (!Current()) LoadNow(false);  // the caller reports the problem itself
  // The problems stay stored after the load, so repeated checks give the same answer until the
  // settings are set or reset.
  const std::vector<std::string>& problems = LoadProblems();
  if (problems.empty()) return true;
  if (error) *error = "service settings " + problems.front();
  return false;
}

void SetServiceSettings(const ServiceSettings& settings) {
  Current() = std::make_unique<ServiceSettings>(settings);
  // Problems of an earlier load do not describe these settings, so they are cleared and
  // CheckServiceSettings then succeeds.
  LoadProblems().clear();
}

void ResetServiceSettings() {
  Current().reset();
  LoadProblems().clear();
}

}  // namespace services
