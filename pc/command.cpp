/*
 * Spawns one program with no arguments but its name, then blocks until it ends.
 */
#include "pc/command.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace pc {

int runProgram(const char* name, const sigset_t* signalMask) {
  if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr) return -1;
  std::string path = std::string("./") + name;
  std::string arg0 = name;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid;
  posix_spawnattr_t attr;
  if (::posix_spawnattr_init(&attr) != 0) return -1;
  if (signalMask) {
    ::posix_spawnattr_setsigmask(&attr, signalMask);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  }
  int spawned = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
  ::posix_spawnattr_destroy(&attr);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal handler can interrupt the wait; trying again keeps the child from staying behind
  // unreaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Still encoded: on Linux exit code 3 arrives as 0x300, for WEXITSTATUS to unpack.
  return status;
}

}  // namespace pc
