#include "pc/process/stderr_aside.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace pc {

StderrAside::StderrAside() noexcept {
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0) return;
  // Non-blocking: a talkative library loses what overflows the pipe instead of hanging.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    read_ = ends[0];
    return;
  }
  // Descriptors are short: /dev/null takes the place of standard error itself.
  ::close(STDERR_FILENO);
  int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0 && null != STDERR_FILENO) {
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
}

StderrAside::~StderrAside() {
  if (saved_ < 0) return;
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  if (read_ >= 0) ::close(read_);
}

bool StderrAside::written() const {
  char byte;
  return read_ >= 0 && ::read(read_, &byte, 1) > 0;
}

}  // namespace pc
