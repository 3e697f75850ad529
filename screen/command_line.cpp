#include "screen/command_line.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "screen/usage.hpp"

namespace varmotis {

namespace {

// Writes `text` to standard output; as a Unix program does, a write that fails (a full disk,
// a closed pipe) is said on standard error and ends with status 1.
int answer(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "varmotis: write error: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int runCommandLine(int argc, char** argv, int (*program)()) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) return answer(kUsage);
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return answer(kVersionLine);
  return program();
}

}  // namespace varmotis
