#include "pc/command.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace pc {

int runProgram(const char* name) {
  if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr) return -1;
  std::string path = std::string("./") + name;
  std::string arg0 = name;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid;
  if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace pc
