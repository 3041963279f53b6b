// The simulated ad network's file.
#include "fuzz/FuzzSupport.h"
#include "services/AdNetwork.h"

// Runs the input through the ad configuration parser and ignores the verdict, so rejected text is
// a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietOnce();
  services::AdNetworkConfig config;
  services::ReviewServiceConfig review;
  std::string error;
  (void)services::ParseAdNetworkConfig(fuzz::Text(data, size), &config, &review, &error);
  return 0;
}
