/*
 * Fixes how RemoteConfig stores texts under keys and reads them as typed values. Init fills the
 * store from a JSON document that holds a list of keys and a parallel list of values. The getters
 * turn a stored text into the wanted type and return the caller's default when the key or text is
 * missing or does not fit. The store is one process-wide instance, so the fixture clears it before
 * and after each test. Parsing is checked with tables of texts, documents by what is stored and
 * logged afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ServiceTestSupport.h"
#include "services/RemoteConfig.h"

namespace {

using servicetest::ServiceLogCapture;

class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoteConfig::GetInstance().Clear(); }
  void TearDown() override { RemoteConfig::GetInstance().Clear(); }
  // A reference to the single instance and not a copy, so changes made here are what the getters
  // see.
  RemoteConfig& store = RemoteConfig::GetInstance();
  // Writes to the map directly, past Init, so the parsing tests do not depend on reading
  // documents. The same key is overwritten each time.
  void Put(const std::string& text) { store.variables["k"] = text; }
};

TEST_F(RemoteConfigTest, GetInstanceIsOneStore) {
  EXPECT_EQ(&RemoteConfig::GetInstance(), &RemoteConfig::GetInstance());
  // The fixture has just cleared the store, and clearing also resets the tag to this text.
  EXPECT_EQ(store.userTag, "NOT_TAGGED");
}

// The expected value counts when ok is true; otherwise the test expects the default it passed. The
// 64-bit type lets one row serve both integer getters.
struct IntCase {
  const char* text;
  bool ok;
  int64_t expected;
};

// Shared by GetInt and GetLong: both read plain decimal integers only.
const IntCase kIntegerCases[] = {
    {"42", true, 42},
    {" -7 ", true, -7},
    {"\t+12\r\n", true, 12},
    {"0007", true, 7},
    {"-0", true, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"1.0", false, 0},
    {"1.", false, 0},
    {"1,000", false, 0},
    {"1e3", false, 0},
    {"- 7", false, 0},
    {"+-7", false, 0},
    {"7-", false, 0},
    {"0x10", false, 0},
    {"1 2", false, 0},
    {"seven", false, 0},
    {"\xc2\xa0" "5", false, 0},  // a no-break space is not white space here
};

TEST_F(RemoteConfigTest, GetIntAcceptsOnlyPlainDecimalIntegers) {
  for (const IntCase& c : kIntegerCases) {
    Put(c.text);
    // No accepted row has the value 99, so a default cannot pass for a parsed number.
    EXPECT_EQ(store.GetInt("k", 99), c.ok ? c.expected : 99) << "text \"" << c.text << "\"";
    EXPECT_EQ(store.GetLong("k", 99), c.ok ? c.expected : 99) << "text \"" << c.text << "\"";
  }
}

TEST_F(RemoteConfigTest, IntegerRangeIsChecked) {
  // The outermost accepted values and their first refused neighbours. A number out of range gives
  // the default; it neither wraps around nor is clamped. The last row does not fit 64 bits either.
  const IntCase int32Cases[] = {
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const IntCase& c : int32Cases) {
    Put(c.text);
    EXPECT_EQ(store.GetInt("k", -5), c.ok ? c.expected : -5) << c.text;
  }
  // The first row is the value that GetInt refused above; GetLong must accept it.
  const IntCase int64Cases[] = {
      {"2147483648", true, 2147483648LL},
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
  };
  for (const IntCase& c : int64Cases) {
    Put(c.text);
    EXPECT_EQ(store.GetLong("k", -5), c.ok ? c.expected : -5) << c.text;
  }
}

TEST_F(RemoteConfigTest, GetBoolAcceptsTheTwoWordsInAnyCase) {
  struct Case {
    const char* text;
    int expected;  // 1 true, 0 false, -1 default
  };
  // Blanks around a word are dropped, blanks inside it are not. Digits such as "1" and "0" are not
  // read as bools.
  const Case cases[] = {
      {"true", 1},   {"TRUE", 1},  {"tRuE", 1},  {"  true\n", 1}, {"false", 0}, {"False", 0},
      {" FALSE ", 0}, {"1", -1},   {"0", -1},    {"yes", -1},     {"", -1},     {"truee", -1},
      {"t", -1},     {"tr ue", -1}, {"on", -1},
  };
  for (const Case& c : cases) {
    Put(c.text);
    // Ask with both defaults so that a default answer cannot pass for a parsed one.
    bool withTrue = store.GetBool("k", true);
    bool withFalse = store.GetBool("k", false);
    // A text that is no bool must hand back each default unchanged: true from the first call,
    // false from the second.
    if (c.expected < 0) {
      EXPECT_TRUE(withTrue) << c.text;
      EXPECT_FALSE(withFalse) << c.text;
    } else {
      // A parsed answer must be the same whichever default was passed.
      EXPECT_EQ(withTrue, c.expected == 1) << c.text;
      EXPECT_EQ(withFalse, c.expected == 1) << c.text;
    }
  }
}

// The counterpart of IntCase for real numbers: expected is ignored when ok is false.
struct RealCase {
  const char* text;
  bool ok;
  double expected;
};

// A comma is skipped after a digit and before the decimal point, so "1,00" reads as 100 while ",5"
// and "1.000,5" are refused. One side of the point may be empty, but not both: ".5" and "5." pass,
// "." does not. An exponent needs at least one digit, so "1e+" fails.
const RealCase kRealCases[] = {
    {"1.5", true, 1.5},
    {"  -2.25 ", true, -2.25},
    {"+3", true, 3},
    {"1,000.5", true, 1000.5},
    {"1,234,567", true, 1234567},
    {"1,00", true, 100},  // grouping is not checked for position, only for being inside the digits
    {".5", true, 0.5},
    {"5.", true, 5},
    {"-.5", true, -0.5},
    {"1e3", true, 1000},
    {"1E+3", true, 1000},
    {"2.5e-2", true, 0.025},
    {"-1.5E2", true, -150},
    {"0", true, 0},
    {"007.5", true, 7.5},
    {"", false, 0},
    {".", false, 0},
    {"-", false, 0},
    {",5", false, 0},
    {"1.000,5", false, 0},
    {"1,5.0.0", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"e3", false, 0},
    {"1.5f", false, 0},
    {"0x1p3", false, 0},
    {"1 000", false, 0},
    {"- 1", false, 0},
    {"1.5.", false, 0},
    {"abc", false, 0},
};

TEST_F(RemoteConfigTest, GetDoubleReadsInvariantNumbers) {
  for (const RealCase& c : kRealCases) {
    Put(c.text);
    EXPECT_EQ(store.GetDouble("k", 42.0), c.ok ? c.expected : 42.0) << "text \"" << c.text << "\"";
    // The float must equal the double rounded to float, which lets one table check both getters,
    // even for values such as 0.025 that neither type holds exactly.
    EXPECT_EQ(store.GetFloat("k", 42.0f), c.ok ? static_cast<float>(c.expected) : 42.0f) << "text \"" << c.text << "\"";
  }
}

TEST_F(RemoteConfigTest, RealSpecialWordsAndRange) {
  Put("Infinity");
  EXPECT_EQ(store.GetDouble("k", 1), std::numeric_limits<double>::infinity());
  Put(" -infinity ");
  // Surrounding blanks, a minus sign and a lower-case first letter are all accepted for infinity.
  EXPECT_EQ(store.GetFloat("k", 1), -std::numeric_limits<float>::infinity());
  Put("NaN");
  // NaN is not equal even to itself, so a plain comparison could not prove it.
  EXPECT_TRUE(std::isnan(store.GetDouble("k", 1)));
  Put("inf");  // only the full word counts
  EXPECT_EQ(store.GetDouble("k", 1), 1);

  // Too large for the type: the default; too small: a signed zero.
  Put("1e39");
  // Float ends near 3.4e38, so 1e39 is out of its range, while double, which reaches about
  // 1.8e308, holds it. The text 1e400 is too large for both.
  EXPECT_EQ(store.GetFloat("k", 7), 7);
  EXPECT_EQ(store.GetDouble("k", 7), 1e39);
  Put("1e400");
  EXPECT_EQ(store.GetDouble("k", 7), 7);
  Put("1e-400");
  EXPECT_EQ(store.GetDouble("k", 7), 0.0);
  Put("-1e-50");
  // The smallest positive float is about 1.4e-45, so -1e-50 becomes zero and keeps its sign. Since
  // -0 equals 0, the sign bit has to be checked separately.
  float tiny = store.GetFloat("k", 7);
  EXPECT_EQ(tiny, 0.0f);
  EXPECT_TRUE(std::signbit(tiny));
  // Zero digits make the value zero whatever the exponent, so the huge exponent must not be taken
  // for an overflow.
  Put("0e999999999999999");
  EXPECT_EQ(store.GetDouble("k", 7), 0.0);
  // The text lies slightly below the largest float, by less than half a step between floats at
  // that size, so it rounds to the maximum and is not refused.
  Put("3.4028234e38");
  EXPECT_EQ(store.GetFloat("k", 7), std::numeric_limits<float>::max());
}

TEST_F(RemoteConfigTest, MissingKeyAndMissingTextGiveTheDefault) {
  EXPECT_EQ(store.Get("absent", "def"), "def");
  EXPECT_EQ(store.GetInt("absent", 3), 3);
  // An entry without a value means that the key is known but has no text. The getters treat it
  // like an absent key.
  store.variables["nothing"] = std::nullopt;
  EXPECT_EQ(store.Get("nothing", "def"), "def");
  EXPECT_EQ(store.GetInt("nothing", 3), 3);
  EXPECT_TRUE(store.GetBool("nothing", true));
  EXPECT_EQ(store.GetDouble("nothing", 2.5), 2.5);
  // An empty text is a text.
  store.variables["empty"] = std::string();
  // Get returns the empty text itself, while GetInt finds no digits in it and falls back to the
  // default.
  EXPECT_EQ(store.Get("empty", "def"), "");
  EXPECT_EQ(store.GetInt("empty", 3), 3);
}

TEST_F(RemoteConfigTest, GettersNeverChangeTheStore) {
  store.variables["a"] = std::string("x");
  store.GetInt("a", 1);
  // Reading an absent key through the map's operator[] would insert it. After these reads the
  // store must still hold "a" alone.
  store.Get("b", "y");
  store.GetBool("c", true);
  ASSERT_EQ(store.variables.size(), 1u);
  EXPECT_EQ(store.variables.count("b"), 0u);
}

TEST_F(RemoteConfigTest, EmptyStoreAnswersEveryGameKeyWithItsDefault) {
  struct Key {
    const char* key;
    int def;
  };
  // The number is both the default passed in and the result expected, because the store is empty.
  // The skin and accessory rows are the starts and steps behind the default price lists of the
  // event controller: 200 and 50, 500 and 250.
  const Key intKeys[] = {{"ad_interval", 30},
                         {"interstitial_start_level", 0},
                         {"ad_level_interval", 1},
                         {"player_damage", 15},
                         {"enemy_damage", 15},
                         {"boss_damage", 15},
                         {"no_thanks_delay_time", 2},
                         {"special_move_ads_limit", 2},
                         {"interstitial_ad_interval", 30},
                         {"char_unlock_in_how_many_levels", 10},
                         {"claim_multiplier", 3},
                         {"skin_initial_value", 200},
                         {"skin_increment_value", 50},
                         {"accessory_initial_value", 500},
                         {"accessory_increment_value", 250}};
  for (const Key& k : intKeys) EXPECT_EQ(store.GetInt(k.key, k.def), k.def) << k.key;
  for (const char* key : {"show_ads", "is_banner_active", "show_native_android_rate_us"})
    EXPECT_FALSE(store.GetBool(key, false)) << key;
}

// ---- settings documents ----

TEST_F(RemoteConfigTest, InitStoresPairsAndTag) {
  // Shows at the end that a valid document logs nothing, even with a repeated key and a null
  // value.
  ServiceLogCapture log;
  store.variables["kept"] = std::string("old");
  store.variables["ad_interval"] = std::string("10");
  // Keys and values are paired by position. The second ad_interval, 60, replaces both the 45
  // before it and the 10 stored earlier.
  EXPECT_TRUE(store.Init(R"({"tag":"ab_group_b","data":{"keys":["show_ads","ad_interval","ad_interval","n"],
                               "values":["TRUE","45","60",null]}})"));
  EXPECT_EQ(store.userTag, "ab_group_b");
  EXPECT_TRUE(store.GetBool("show_ads", false));
  EXPECT_EQ(store.GetInt("ad_interval", 30), 60) << "a later duplicate overwrites";
  EXPECT_EQ(store.Get("kept", ""), "old") << "keys absent from the document stay";
  EXPECT_EQ(store.Get("n", "def"), "def");
  // The null value still creates an entry for "n", although Get answers with the default.
  EXPECT_EQ(store.variables.count("n"), 1u);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(RemoteConfigTest, FaultyDocumentsAreLoggedAndKeepWhatCameBefore) {
  struct Case {
    const char* name;
    const char* doc;
    const char* logPart;                      // part of the logged reason
    std::vector<std::string> storedKeys;      // keys present afterwards (besides "before")
    const char* tagAfter;
  };
  // Init takes the tag first, then checks the data, then stores pair after pair, and what was done
  // before the fault stays. So a document without data still sets "t1", and a number as the second
  // value leaves "a" stored. Unreadable text changes nothing, not even the tag it contains.
  const Case cases[] = {
      {"unreadable", R"({"tag":"t","data":{"keys":["a"],)", "not readable JSON", {}, "NOT_TAGGED"},
      {"not an object", R"(["a"])", "not a JSON object", {}, "NOT_TAGGED"},
      {"missing data", R"({"tag":"t1"})", "no field \"data\"", {}, "t1"},
      {"data not object", R"({"tag":"t1","data":[1]})", "\"data\" is not an object", {}, "t1"},
      {"missing keys", R"({"data":{"values":["1"]}})", "data.keys", {}, "NOT_TAGGED"},
      {"missing values", R"({"data":{"keys":["a"]}})", "fewer values (0) than keys (1)", {}, "NOT_TAGGED"},
      {"short values", R"({"tag":"t2","data":{"keys":["a","b","c"],"values":["1","2"]}})",
       "fewer values (2) than keys (3)", {"a", "b"}, "t2"},
      {"number value", R"({"data":{"keys":["a","b"],"values":["1",2]}})", "(key \"b\") is not a string", {"a"},
       "NOT_TAGGED"},
      {"number key", R"({"data":{"keys":["a",5],"values":["1","2"]}})", "entry 1 of \"data.keys\"", {"a"},
       "NOT_TAGGED"},
      {"tag not string", R"({"tag":3,"data":{"keys":["a"],"values":["1"]}})", "\"tag\" is not a string", {},
       "NOT_TAGGED"},
  };
  for (const Case& c : cases) {
    // Removes the pairs and the tag of the previous row. The entry "before" then shows that a
    // failed Init does not empty the store.
    store.Clear();
    store.variables["before"] = std::string("x");
    ServiceLogCapture log;
    EXPECT_FALSE(store.Init(c.doc)) << c.name;
    // Init stops at the first fault, so each document logs one error. This is an ASSERT because
    // the next line reads the first log entry.
    ASSERT_EQ(log.Count(services::LogLevel::Error), 1) << c.name;
    EXPECT_TRUE(log.Contains(c.logPart)) << c.name << ": " << log.lines[0].text;
    EXPECT_EQ(store.Get("before", ""), "x") << c.name;
    // The extra one is "before". Together with the key checks below, this proves that nothing else
    // was stored.
    EXPECT_EQ(store.variables.size(), c.storedKeys.size() + 1) << c.name;
    for (const std::string& k : c.storedKeys) EXPECT_EQ(store.variables.count(k), 1u) << c.name << " " << k;
    EXPECT_EQ(store.userTag, c.tagAfter) << c.name;
  }
}

TEST_F(RemoteConfigTest, ShortValuesStoreTheLeadingPairs) {
  ServiceLogCapture log;
  // Two values for three keys: the first two pairs are stored, and boss_damage is left to the
  // default of 15.
  store.Init(R"({"tag":"t","data":{"keys":["player_damage","enemy_damage","boss_damage"],"values":["20","30"]}})");
  EXPECT_EQ(store.GetInt("player_damage", 15), 20);
  EXPECT_EQ(store.GetInt("enemy_damage", 15), 30);
  EXPECT_EQ(store.GetInt("boss_damage", 15), 15);
  // The message names the key that was left without a value.
  EXPECT_TRUE(log.Contains("\"boss_damage\""));
}

TEST_F(RemoteConfigTest, ExtraValuesAreIgnoredAndMissingTagKeepsTheOldOne) {
  ServiceLogCapture log;
  // A tag set beforehand shows that a document without one leaves it alone and does not reset it.
  store.userTag = "earlier";
  // The second value has no key to go with and is dropped. Unlike too few values, this is no
  // error, so Init returns true and logs nothing.
  EXPECT_TRUE(store.Init(R"({"data":{"keys":["a"],"values":["1","2"]}})"));
  EXPECT_EQ(store.userTag, "earlier");
  EXPECT_EQ(store.variables.size(), 1u);
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
