// One call for a program to set up the game services of a run from its
// command-line files, and a snapshot of what the services did (for per-level
// reports).
#pragma once

#include <cstdint>
#include <string>

namespace rb { class GameObject; }
using rb::GameObject;
namespace rb { class Scene; }
using rb::Scene;

namespace services {

struct ServiceOptions {
  std::string settingsFile;   // remote settings document (--settings); empty: none
  std::string adsFile;        // simulated ad network and store review (--ads); empty: defaults
  std::string analyticsFile;  // JSON-lines analytics output (--analytics); empty: not written
};

// Applies the options. Returns false, with file, field and reason in `error`,
// when a file cannot be read, the settings file is not a settings document
// (nothing of it is stored) or the ads file is invalid; in that case the options
// after the failing one are not applied.
bool ConfigureServices(const ServiceOptions& options, std::string* error);

// Adds the objects a first scene carries for the services to `scene` unless they
// are there: one persistent object with the analytics SDK, the level manager
// and the delayed-action helper. Returns that object.
GameObject* EnsureServiceObject(Scene& scene);

struct ServiceCounters {
  int64_t analyticsEvents = 0;  // events accepted by the analytics SDK
  int64_t attributionEvents = 0;
  int64_t interstitialsShown = 0;
  int64_t rewardedShown = 0;
  int64_t reviewFlowsShown = 0;
};
ServiceCounters SnapshotCounters();

}  // namespace services
