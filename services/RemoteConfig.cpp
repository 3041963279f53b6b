/*
 * Keeps settings as text by key and parses them only when they are read. Init and DocumentProblem
 * share Merge, which walks a JSON document and either stores its pairs or just checks them. The
 * typed getters go through Find and fall back to the caller's default. The store sits in the
 * engine context, so separate engines do not see each other's values.
 */
#include "services/RemoteConfig.h"
#include "engine/JsonText.h"

#include "engine/EngineContext.h"
#include "engine/Prelude.h"

#include <nlohmann/json.hpp>

#include "services/ServiceLog.h"
#include "services/TextParsing.h"

// Remote values are fetched per run: each engine has its own.
struct RemoteConfigState {
  RemoteConfigState() {}  // builds the store here, where its constructor is reachable
  RemoteConfig config;
};

RemoteConfig& RemoteConfig::GetInstance() { return EngineContext::Current().Get<RemoteConfigState>().config; }

const std::string* RemoteConfig::Find(const std::string& key) const {
  auto it = variables.find(key);
  // A key stored without a text looks the same to the getters as a missing key. The returned
  // pointer refers into the map, so it must not be kept across a Clear or Merge.
  if (it == variables.end() || !it->second) return nullptr;
  return &*it->second;
}

std::string RemoteConfig::Get(const std::string& key, const std::string& def) const {
  const std::string* text = Find(key);
  return text ? *text : def;
}

int32_t RemoteConfig::GetInt(const std::string& key, int32_t def) const {
  const std::string* text = Find(key);
  if (!text) return def;
  // There are two ways to the default: no text at all, or a text that ParseInt32 rejects. The
  // other typed getters follow the same pattern.
  return services::ParseInt32(*text).value_or(def);
}

int64_t RemoteConfig::GetLong(const std::string& key, int64_t def) const {
  const std::string* text = Find(key);
  if (!text) return def;
  return services::ParseInt64(*text).value_or(def);
}

bool RemoteConfig::GetBool(const std::string& key, bool def) const {
  const std::string* text = Find(key);
  if (!text) return def;
  return services::ParseBool(*text).value_or(def);
}

float RemoteConfig::GetFloat(const std::string& key, float def) const {
  const std::string* text = Find(key);
  if (!text) return def;
  return services::ParseFloat(*text).value_or(def);
}

double RemoteConfig::GetDouble(const std::string& key, double def) const {
  const std::string* text = Find(key);
  if (!text) return def;
  return services::ParseDouble(*text).value_or(def);
}

void RemoteConfig::Clear() {
  variables.clear();
  userTag = "NOT_TAGGED";
}

namespace {
// The constant false lets Merge record a reason and leave in one statement; a null problem means
// the caller does not want the reason.
bool Refuse(std::string* problem, const std::string& reason) {
  if (problem) *problem = reason;
  return false;
}
}  // namespace

bool RemoteConfig::Init(const std::string& jsonText) {
  std::string problem;
  if (Merge(jsonText, true, &problem)) return true;
  services::LogError("RemoteConfig: settings document " + problem);
  return false;
}

std::string RemoteConfig::DocumentProblem(const std::string& jsonText) {
  std::string problem;
  // Merge is a member function and needs an object to run on; this throwaway one keeps the shared
  // store out of the check.
  RemoteConfig scratch;
  return scratch.Merge(jsonText, false, &problem) ? std::string() : problem;
}

bool RemoteConfig::Merge(const std::string& jsonText, bool store, std::string* problem) {
  using nlohmann::json;
  json doc;
  if (JsonTextError e; !ParseJsonText(jsonText, doc, e)) {
    return Refuse(problem, "is not readable JSON: " + e.Describe());
  }
  if (!doc.is_object()) {
    return Refuse(problem, "is not a JSON object");
  }
  if (auto tag = doc.find("tag"); tag != doc.end()) {
    if (!tag->is_string()) {
      return Refuse(problem, "field \"tag\" is not a string");
    }
    // The tag is taken before "data" is examined, so it stays changed even if the document is
    // refused further down.
    if (store) userTag = tag->get<std::string>();
  }
  auto data = doc.find("data");
  if (data == doc.end() || !data->is_object()) {
    return Refuse(problem, (data == doc.end() ? "has no field \"data\"" : "field \"data\" is not an object"));
  }
  auto keys = data->find("keys");
  if (keys == data->end() || !keys->is_array()) {
    return Refuse(problem, (keys == data->end() ? "has no field \"data.keys\"" : "field \"data.keys\" is not an array"));
  }
  // A missing "values" counts as zero values: that passes when "keys" is empty and is refused at
  // the first key otherwise.
  auto values = data->find("values");
  size_t valueCount = 0;
  if (values != data->end()) {
    if (!values->is_array()) {
      return Refuse(problem, "field \"data.values\" is not an array");
    }
    valueCount = values->size();
  }
  // Pairs keys and values by position and stores them as it goes. With keys a and b but a single
  // value "1", a is stored and the loop refuses at i = 1, because 1 >= valueCount. Values beyond
  // the last key are ignored.
  for (size_t i = 0; i < keys->size(); ++i) {
    const json& key = (*keys)[i];
    if (!key.is_string()) {
      return Refuse(problem, "entry " + std::to_string(i) + " of \"data.keys\" is not a string");
    }
    if (i >= valueCount) {
      return Refuse(problem, "has fewer values (" + std::to_string(valueCount) + ") than keys (" +
                         std::to_string(keys->size()) + "); \"" + key.get<std::string>() +
                         "\" and the keys after it were not stored");
    }
    const json& value = (*values)[i];
    if (value.is_null()) {
      // Overwrites any earlier text, so a null in a later document sends the getters back to their
      // defaults.
      if (store) variables[key.get<std::string>()] = std::nullopt;
    } else if (value.is_string()) {
      if (store) variables[key.get<std::string>()] = value.get<std::string>();
    } else {
      return Refuse(problem, "entry " + std::to_string(i) + " of \"data.values\" (key \"" +
                         key.get<std::string>() + "\") is not a string");
    }
  }
  return true;
}
