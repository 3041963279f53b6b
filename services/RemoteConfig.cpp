#include "services/RemoteConfig.h"
#include "engine/JsonText.h"

#include <nlohmann/json.hpp>

#include "services/ServiceLog.h"
#include "services/TextParsing.h"

RemoteConfig& RemoteConfig::GetInstance() {
  static RemoteConfig instance;
  return instance;
}

const std::string* RemoteConfig::Find(const std::string& key) const {
  auto it = variables.find(key);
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

bool RemoteConfig::Init(const std::string& jsonText) {
  using nlohmann::json;
  const std::string prefix = "RemoteConfig: settings document ";
  json doc;
  if (JsonTextError e; !ParseJsonText(jsonText, doc, e)) {
    services::LogError(prefix + "is not readable JSON: " + e.Describe());
    return false;
  }
  if (!doc.is_object()) {
    services::LogError(prefix + "is not a JSON object");
    return false;
  }
  if (auto tag = doc.find("tag"); tag != doc.end()) {
    if (!tag->is_string()) {
      services::LogError(prefix + "field \"tag\" is not a string");
      return false;
    }
    userTag = tag->get<std::string>();
  }
  auto data = doc.find("data");
  if (data == doc.end() || !data->is_object()) {
    services::LogError(prefix + (data == doc.end() ? "has no field \"data\"" : "field \"data\" is not an object"));
    return false;
  }
  auto keys = data->find("keys");
  if (keys == data->end() || !keys->is_array()) {
    services::LogError(prefix + (keys == data->end() ? "has no field \"data.keys\"" : "field \"data.keys\" is not an array"));
    return false;
  }
  auto values = data->find("values");
  size_t valueCount = 0;
  if (values != data->end()) {
    if (!values->is_array()) {
      services::LogError(prefix + "field \"data.values\" is not an array");
      return false;
    }
    valueCount = values->size();
  }
  for (size_t i = 0; i < keys->size(); ++i) {
    const json& key = (*keys)[i];
    if (!key.is_string()) {
      services::LogError(prefix + "entry " + std::to_string(i) + " of \"data.keys\" is not a string");
      return false;
    }
    if (i >= valueCount) {
      services::LogError(prefix + "has fewer values (" + std::to_string(valueCount) + ") than keys (" +
                         std::to_string(keys->size()) + "); \"" + key.get<std::string>() +
                         "\" and the keys after it were not stored");
      return false;
    }
    const json& value = (*values)[i];
    if (value.is_null()) {
      variables[key.get<std::string>()] = std::nullopt;
    } else if (value.is_string()) {
      variables[key.get<std::string>()] = value.get<std::string>();
    } else {
      services::LogError(prefix + "entry " + std::to_string(i) + " of \"data.values\" (key \"" +
                         key.get<std::string>() + "\") is not a string");
      return false;
    }
  }
  return true;
}
