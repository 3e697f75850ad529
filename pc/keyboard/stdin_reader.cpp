/*
 * Spends a readiness report on a single read, so input is taken only after a wait.
 */
#include "pc/keyboard/stdin_reader.hpp"

#include <unistd.h>

#include <cerrno>

namespace pc {

StdinReader::Read StdinReader::read(std::string& append) {
  if (fd_ < 0) return Read::kEnd;
  if (!ready_) return Read::kWait;
  ready_ = false;
  char buf[4096];
  ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n > 0) {
    append.append(buf, static_cast<std::size_t>(n));
    return Read::kData;
  }
  // Neither error ends the input; ready_ is already cleared, so the caller must wait again.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Read::kWait;
  return Read::kEnd;
}

}  // namespace pc
