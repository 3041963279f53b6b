/*
 * Turns the word after --log into a log level, or into an error message.
 */
#include "app/cli/LogOption.h"

namespace cli {

// The handler holds out by reference, so out must live until parsing is done.
CommandLine& AddLogOption(CommandLine& cl, LogLevel& out) {
  return cl.Custom("--log", [&out](std::string_view v) -> std::optional<std::string> {
    if (v == "info") out = LogLevel::Info;
    else if (v == "warning") out = LogLevel::Warning;
    else if (v == "error") out = LogLevel::Error;
    else return "--log must be info, warning or error, got '" + std::string(v) + "'";
    return std::nullopt;
  });
}

}  // namespace cli
