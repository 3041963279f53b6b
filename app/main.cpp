// The ragbrawl program.
#include <cstdio>
#include <cstring>
#include <string>

int RunConfigCommand(int argc, char** argv);  // app/config_cli.cpp
int RunGesturesCommand(int argc, char** argv);  // app/gestures_cli.cpp

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "config") == 0) return RunConfigCommand(argc - 1, argv + 1);
  if (argc >= 2 && std::strcmp(argv[1], "gestures") == 0) return RunGesturesCommand(argc - 1, argv + 1);
  (void)argc;
  (void)argv;
  std::printf("ragbrawl: no commands yet\n");
  return 0;
}
