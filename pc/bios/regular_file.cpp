#include "pc/bios/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pc {

std::FILE* openRegularFile(const char* path) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; O_NOCTTY: a
  // terminal device is never made the controlling one.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = why;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // reads of it block as usual
  std::FILE* file = ::fdopen(fd, "r");
  if (file == nullptr) {
    const int why = errno;
    ::close(fd);
    errno = why;
  }
  return file;
}

}  // namespace pc
