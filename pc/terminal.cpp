/*
 * Switches the controlling terminal to raw input and back, with all output going through one
 * descriptor. open() leaves the modes alone; setup() saves and changes them, and restore(), which
 * the destructor also runs before closing, undoes that while active_ is set.
 */
#include "pc/terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pc {

std::optional<Terminal> Terminal::open() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  if (!::isatty(fd)) {
    ::close(fd);
    return std::nullopt;
  }
  return Terminal(fd);
}

// The source keeps fd_ -1, so its destructor neither restores nor closes the terminal.
Terminal::Terminal(Terminal&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      saved_valid_(other.saved_valid_),
      active_(std::exchange(other.active_, false)),
      saved_(other.saved_) {}

Terminal::~Terminal() {
  if (fd_ < 0) return;
  restore();
  ::close(fd_);
}

void Terminal::setup() {
  // Saved once only: a repeat call could record raw modes, which restore() would then put back.
  if (!saved_valid_) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    saved_valid_ = true;
  }
  termios raw = saved_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);  // ISIG stays: Ctrl-C, Ctrl-Z, Ctrl-\ work
  raw.c_cflag = (raw.c_cflag & ~(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd_, TCSANOW, &raw);
  active_ = true;
  write(kTerminalSetup);
}

void Terminal::restore() {
  if (!active_) return;
  active_ = false;
  write(kTerminalRestore);
  // Drop what was typed and not read, so stray keys do not reach the shell.
  ::tcsetattr(fd_, TCSAFLUSH, &saved_);
}

bool Terminal::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) continue;
      return false;
    }
    // After 4 of 10 bytes are taken, the next pass sends the other 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

TerminalSize Terminal::size() const {
  winsize ws{};
  // A width of zero counts as unknown, like a failed ioctl.
  if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return {80, 24};
  return {ws.ws_col, ws.ws_row};
}

}  // namespace pc
