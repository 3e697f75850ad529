/*
 * Fills closed descriptors 0 to 2 with /dev/null so that no later open lands on them, raises the
 * default thread stack, and counts the descriptor numbers still free.
 */
#include "pc/process/process_setup.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pc {

namespace {

bool keepStandardDescriptor(int fd) {
  if (::fcntl(fd, F_GETFD) != -1) return true;
  int nullFd = ::open("/dev/null", O_RDWR);
  if (nullFd >= 0 && nullFd != fd) ::close(nullFd);
  return false;
}

}  // namespace

void raiseDefaultThreadStack() {
  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) != 0) return;
  std::size_t size = 0;
  // A default already at or above kThreadStack stays; a raised one reaches only threads created
  // afterwards.
  if (::pthread_attr_getstacksize(&attr, &size) == 0 && size < kThreadStack &&
      ::pthread_attr_setstacksize(&attr, kThreadStack) == 0) {
    ::pthread_setattr_default_np(&attr);
  }
  ::pthread_attr_destroy(&attr);
}

ProcessSetUp::ProcessSetUp() {
  // Lowest first, as open returns the lowest free number: with 0 and 1 closed, trying 1 first
  // would get 0, close it and leave 1 closed.
  bool stdinOpen = keepStandardDescriptor(0);
  keepStandardDescriptor(1);
  keepStandardDescriptor(2);
  stdinClosed_ = !stdinOpen;
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

bool descriptorsToSpare(int wanted) {
  rlimit limit{};
  // An unreadable or unlimited limit counts as enough.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  int spare = 0;
  // Stops at the wanted count, so a high limit costs few calls when numbers are free.
  for (int fd = 0; fd < static_cast<int>(limit.rlim_cur) && spare < wanted; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) ++spare;
  }
  return spare >= wanted;
}

}  // namespace pc
