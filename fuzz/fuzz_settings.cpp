// Remote settings documents (the strict check, the merge that keeps what came
// before a fault, every typed getter over what was stored) and the service
// settings asset.
#include "fuzz/FuzzSupport.h"
#include "services/RemoteConfig.h"
#include "services/ServiceSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietOnce();
  const std::string text = fuzz::Text(data, size);
  RemoteConfig& store = RemoteConfig::GetInstance();
  store.Clear();
  const bool whole = RemoteConfig::DocumentProblem(text).empty();
  if (store.Init(text) != whole) __builtin_trap();  // the check and the merge must agree
  for (const auto& [key, value] : store.variables) {
    (void)value;
    (void)store.Get(key, "");
    (void)store.GetInt(key, 0);
    (void)store.GetLong(key, 0);
    (void)store.GetBool(key, false);
    (void)store.GetFloat(key, 0);
    (void)store.GetDouble(key, 0);
  }
  std::vector<std::string> errors;
  (void)services::ParseServiceSettings(text, "fuzz-services.json", &errors);
  return 0;
}
