#pragma once
// `--log info|warning|error`: the least severe engine log message that reaches
// stderr (default: warning). Shared so every command spells it the same.
#include "app/cli/CommandLine.h"
#include "engine/Log.h"
#include "engine/Prelude.h"

namespace cli {

CommandLine& AddLogOption(CommandLine& cl, LogLevel& out);

}  // namespace cli
