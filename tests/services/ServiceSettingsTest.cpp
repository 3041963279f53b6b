/*
 * Checks how the service settings document is parsed: the asset in the game's folder must give no
 * errors, and a bad entry must give one error naming its place while the rest of the document is
 * kept. Parsing reports problems through the error list and still returns settings, so the tests
 * look at both.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "services/ServiceSettings.h"

namespace {

TEST(ServiceSettingsTest, ShippedAssetIsComplete) {
  std::ifstream in(std::string(RAGBRAWL_ASSET_DIR) + "/services.json");
  ASSERT_TRUE(in);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> errors;
  services::ServiceSettings s = services::ParseServiceSettings(text.str(), "services.json", &errors);
  // The message is evaluated only when the check fails, so front() isn't called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(s.bannerAdUnits.size(), 1u);
  EXPECT_EQ(s.interstitialAdUnits.size(), 1u);
  EXPECT_EQ(s.rewardedAdUnits.size(), 1u);
  EXPECT_TRUE(s.richMediaRewardedAdUnits.empty());
  // Five tokens in total plus one for each level below means that no other level has a token.
  ASSERT_EQ(s.attributionTokens.size(), 5u);
  for (int level : {10, 20, 30, 40, 50}) EXPECT_EQ(s.attributionTokens.count(level), 1u) << level;
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(s.storePageUrl.rfind("https://", 0), 0u);
}

TEST(ServiceSettingsTest, BadEntriesAreNamedAndLeftOut) {
  // An ad unit is 32 hex digits, and both letter cases are accepted; the value is kept as written,
  // as the comparison at the end shows.
  const std::string good = "0123456789abcdef0123456789ABCDEF";
  struct Case {
    const char* name;
    std::string doc;
    const char* errorPart;
  };
  // The arguments are raw JSON text, so string values must bring their own quotes.
  auto doc = [&](const std::string& ads, const std::string& tokens, const std::string& url) {
    return "{\"ads\": " + ads + ", \"attribution_tokens\": " + tokens + ", \"store_page_url\": " + url + "}";
  };
  const std::string ads = "{\"banner\": [\"" + good + "\"], \"interstitial\": [], \"rewarded\": []}";
  const std::string tokens = "{\"10\": \"abc123\"}";
  const std::string url = "\"https://example.org/app\"";
  // Each case spoils one thing in a valid document, so its single error can come only from that.
  // "abc1234", for instance, differs from the good token by one extra character.
  const Case cases[] = {
      {"short ad unit", doc("{\"banner\": [\"abc\"], \"interstitial\": [], \"rewarded\": []}", tokens, url),
       "ads.banner[0]"},
      {"non-hex ad unit", doc("{\"banner\": [\"" + std::string(32, 'g') + "\"], \"interstitial\": [], \"rewarded\": []}", tokens, url),
       "ads.banner[0]"},
      {"missing format", doc("{\"banner\": [], \"rewarded\": []}", tokens, url), "ads.interstitial: missing"},
      {"unknown ads field", doc("{\"banner\": [], \"interstitial\": [], \"rewarded\": [], \"video\": []}", tokens, url),
       "ads.video: unknown field"},
      {"upper-case token", doc(ads, "{\"10\": \"ABC123\"}", url), "attribution_tokens.10"},
      {"long token", doc(ads, "{\"10\": \"abc1234\"}", url), "attribution_tokens.10"},
      {"level key", doc(ads, "{\"ten\": \"abc123\"}", url), "attribution_tokens.ten: the key must be a level number"},
      {"file link", doc(ads, tokens, "\"file:///etc/passwd\""), "store_page_url: must start with https:// or market://"},
      {"command link", doc(ads, tokens, "\"; rm -rf /\""), "store_page_url"},
      {"no url", "{\"ads\": " + ads + ", \"attribution_tokens\": " + tokens + "}", "store_page_url: missing"},
      {"unknown top field", "{\"ads\": " + ads + ", \"attribution_tokens\": " + tokens + ", \"store_page_url\": " + url +
                                ", \"extra\": 1}",
       "extra: unknown field"},
      {"not json", "{", "not readable JSON"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    services::ServiceSettings s = services::ParseServiceSettings(c.doc, "svc.json", &errors);
    // Must stop the test on a mismatch because errors[0] is read next. It also shows that
    // unreadable JSON isn't followed by further errors for missing fields.
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_NE(errors[0].find("svc.json: "), std::string::npos) << c.name;
    EXPECT_NE(errors[0].find(c.errorPart), std::string::npos) << c.name << ": " << errors[0];
    // The expected error text also selects the extra check: a rejected or missing link must leave
    // the field empty.
    if (std::string(c.errorPart).rfind("store_page_url", 0) == 0) {
      EXPECT_TRUE(s.storePageUrl.empty()) << c.name;
    }
    if (std::string(c.errorPart).rfind("ads.banner", 0) == 0) {
      EXPECT_TRUE(s.bannerAdUnits.empty()) << c.name;
    }
  }
  // The good parts of a document with one bad entry stay.
  std::vector<std::string> errors;
  // "BAD" is dropped with one error, so of the two tokens only the one for level 10 remains, while
  // the ad unit and link are unaffected.
  services::ServiceSettings s = services::ParseServiceSettings(doc(ads, "{\"10\": \"abc123\", \"20\": \"BAD\"}", url), "x", &errors);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(s.attributionTokens.size(), 1u);
  EXPECT_EQ(s.bannerAdUnits, std::vector<std::string>{good});
  EXPECT_EQ(s.storePageUrl, "https://example.org/app");
}

}  // namespace
