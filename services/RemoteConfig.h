// The remote parameter store: string values by key, filled from settings
// documents and read through typed getters that always answer with a value.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct RemoteConfigState;

class RemoteConfig {
 public:
  // The store of the engine running on the calling thread, created empty on first use.
  static RemoteConfig& GetInstance();

  std::string Get(const std::string& key, const std::string& def) const;
  int32_t GetInt(const std::string& key, int32_t def) const;
  int64_t GetLong(const std::string& key, int64_t def) const;
  bool GetBool(const std::string& key, bool def) const;
  float GetFloat(const std::string& key, float def) const;
  double GetDouble(const std::string& key, double def) const;

  // Merges a settings document {"tag": ..., "data": {"keys": [...], "values": [...]}}
  // into the store. Problems are logged; pairs stored before a problem stay.
  // Returns false when the document was not taken whole.
  bool Init(const std::string& jsonText);

  // Why `jsonText` is not a settings document that would be taken whole (the
  // reason as Init would log it, after "settings document "), or empty when it is.
  // Stores nothing.
  static std::string DocumentProblem(const std::string& jsonText);

  // Empties the store (a fresh process); used by tests and tools.
  void Clear();

  // Key -> value text; an empty optional is a key stored without a text.
  std::map<std::string, std::optional<std::string>> variables;
  std::string userTag = "NOT_TAGGED";

 private:
  friend struct ::RemoteConfigState;
  RemoteConfig() = default;
  const std::string* Find(const std::string& key) const;
  // Checks the document and, with `store`, merges it; on a fault `problem` says why.
  bool Merge(const std::string& jsonText, bool store, std::string* problem);
};
