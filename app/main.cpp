// The ragbrawl program.
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::printf("ragbrawl: no commands yet\n");
  return 0;
}
