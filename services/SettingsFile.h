// Loading a settings document from a file into the remote parameter store.
#pragma once

#include <string>

namespace services {

enum class SettingsLoad {
  Stored,     // the whole document was stored
  Partial,    // the document was faulty; what came before the fault was stored (logged)
  Unreadable,  // the file could not be read; nothing changed
  Refused      // strict load only: not a settings document taken whole; nothing changed
};

// Reads `path` and merges it into RemoteConfig. A faulty document is logged
// and the store keeps what was stored; `error` receives file and reason for
// any result other than Stored.
SettingsLoad LoadSettingsFile(const std::string& path, std::string* error = nullptr);

// For a file a person names when starting a run: a document with any fault is
// refused whole (Refused, with file and reason in `error`) instead of being
// stored up to the fault, so a typing error is seen before anything runs.
SettingsLoad LoadSettingsFileStrict(const std::string& path, std::string* error = nullptr);

}  // namespace services
