#pragma once
// The ragbrawl program's subcommands: `ragbrawl <command> ...` calls
// Run<Command>Command(argc, argv) with argv[0] being the command name.
// Each has a weak default in app/main.cpp (it reports the command is not in this
// build); a module's own app/<command>_cli.cpp provides the real one. A new
// command adds its line to the table in app/main.cpp and parses its options with
// cli::CommandLine (app/cli/CommandLine.h) so it behaves as every other does.
#include <string>

int RunFightCommand(int argc, char** argv);
int RunGesturesCommand(int argc, char** argv);
int RunConfigCommand(int argc, char** argv);
int RunCampaignCommand(int argc, char** argv);
int RunBridgeCommand(int argc, char** argv);
int RunPlayCommand(int argc, char** argv);  // viewer/cli/play_cli.cpp, when the window is built
int RunPosesCommand(int argc, char** argv);
int RunComponentsCommand(int argc, char** argv);
int RunBalanceCommand(int argc, char** argv);

// Runs an engine level headless for `seconds` of game time and prints a short
// summary (state machines, images, texts); `ragbrawl demo` and the default fight use it.
// Returns 0, or 2 with the loader's message on stderr when the level is broken.
int RunEngineDemo(const std::string& levelPath, double seconds);

// Registers every module's component types (app/Registration.cpp).
void RegisterAllTypes();
