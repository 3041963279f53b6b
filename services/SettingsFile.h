// Loading a settings document from a file into the remote parameter store.
#pragma once

#include <string>

namespace services {

enum class SettingsLoad {
  Stored,     // the whole document was stored
  Partial,    // the document was faulty; what came before the fault was stored (logged)
  Unreadable  // the file could not be read; nothing changed
};

// Reads `path` and merges it into RemoteConfig. A faulty document is logged
// and the store keeps what was stored; `error` receives file and reason for
// any result other than Stored.
SettingsLoad LoadSettingsFile(const std::string& path, std::string* error = nullptr);

}  // namespace services
