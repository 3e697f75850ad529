#include "pc/terminal/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "pc/terminal/capability_table.hpp"
#include "pc/terminal/signals.hpp"

namespace pc {

namespace {

// Standard input and output on one terminal, one of them open for reading and writing:
// that descriptor, else -1. So it is when the process has no controlling terminal of its
// own (su, setsid, some IDE panes).
int sharedStandardTerminal() {
  struct stat in = {};
  struct stat out = {};
  if (!::isatty(0) || !::isatty(1) || ::fstat(0, &in) != 0 || ::fstat(1, &out) != 0) return -1;
  if (in.st_rdev != out.st_rdev) return -1;
  for (int fd : {0, 1}) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) return fd;
  }
  return -1;
}

}  // namespace

std::optional<Terminal> Terminal::open() {
  // Non-blocking: a write that finds the terminal full waits for room in ppoll, where the
  // signals get through and one that ends the program ends the wait, never in write
  // itself. The descriptor is our own, so the flag reaches no other process.
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  int sharedFlags = -1;
  if (fd < 0) {
    // The terminal may belong to another user (su), so it cannot be opened again: its
    // open file is shared with the processes that started us, and the non-blocking flag
    // is set only while the terminal is set up.
    int standard = sharedStandardTerminal();
    if (standard < 0) return std::nullopt;
    fd = ::fcntl(standard, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return std::nullopt;
    sharedFlags = ::fcntl(fd, F_GETFL);
  }
  termios saved{};
  if (!::isatty(fd) || ::tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return Terminal(fd, saved, sharedFlags);
}

namespace {

std::string passedThrough(Multiplexer via, std::string_view bytes) {
  std::string out;
  switch (via) {
    case Multiplexer::kNone:
      return out;
    case Multiplexer::kScreen:
      out = "\x1bP";
      out += bytes;
      break;
    case Multiplexer::kTmux:
      out = "\x1bPtmux;";
      for (char c : bytes) {
        if (c == '\x1b') out += c;
        out += c;
      }
      break;
  }
  return out + "\x1b\\";
}

}  // namespace

TerminalModes terminalModes(const TerminalCaps& caps, const WorkArounds& workArounds) {
  TerminalModes modes;
  modes.setup += passedThrough(caps.multiplexer, kBidiSetup);
  modes.setup += workArounds.setup;
  // After synchronized output is ended, which goes first whatever else the restore holds.
  std::string first(workArounds.restore);
  if (setsCursorColor(caps, workArounds)) first += capability("OSC 112").form;
  first += passedThrough(caps.multiplexer, kBidiRestore);
  modes.restore.insert(kSyncOutputOff.size(), first);
  return modes;
}

void Terminal::useModes(const TerminalModes& modes) {
  setup_ = modes.setup;
  restore_ = modes.restore;
}

Terminal::Terminal(Terminal&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      active_(std::exchange(other.active_, false)),
      setup_(std::move(other.setup_)),
      restore_(std::move(other.restore_)),
      saved_(other.saved_),
      sharedFlags_(other.sharedFlags_),
      signals_(other.signals_) {}

Terminal::~Terminal() {
  if (fd_ < 0) return;
  restore();
  ::close(fd_);
}

void Terminal::setUp() {
  termios raw = saved_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);  // ISIG stays: Ctrl-C, Ctrl-Z, Ctrl-\ work
  if (sharedFlags_ >= 0) raw.c_lflag &= ~ISIG;        // but as bytes: see signalKey()
  raw.c_cflag = (raw.c_cflag & ~(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd_, TCSANOW, &raw);
  if (sharedFlags_ >= 0) ::fcntl(fd_, F_SETFL, sharedFlags_ | O_NONBLOCK);
  active_ = true;
  write(setup_);
}

void Terminal::restore() {
  if (!active_) return;
  active_ = false;
  if (!foreground()) {
    // SIGTTOU held back: a terminal with `stty tostop` would stop us on the way out.
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
    writeNow(restore_);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (sharedFlags_ >= 0) ::fcntl(fd_, F_SETFL, sharedFlags_);
    return;
  }
  if (!writeNow(restore_)) {
    ::tcflush(fd_, TCOFLUSH);  // what it has not read is dropped: the restore goes first
    writeNow(restore_);
  }
  // Not TCSAFLUSH, which waits for the output to drain. Dropping what was typed and
  // not read keeps stray keys from the shell.
  ::tcsetattr(fd_, TCSANOW, &saved_);
  ::tcflush(fd_, TCIFLUSH);
  if (sharedFlags_ >= 0) ::fcntl(fd_, F_SETFL, sharedFlags_);
}

bool Terminal::foreground() const {
  pid_t group = ::tcgetpgrp(fd_);
  return group < 0 || group == ::getpgrp();
}

bool Terminal::writeNow(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

Terminal::Written Terminal::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return Written::kGone;
    if (signals_) {
      signals_->takePending();
      if (signals_->endPending()) return Written::kGivenUp;
    }
    pollfd room{fd_, POLLOUT, 0};
    int ready = ::ppoll(&room, 1, nullptr, signals_ ? signals_->waitMask() : nullptr);
    if (ready < 0 && errno != EINTR) return Written::kGivenUp;  // a wait that cannot work
    if (ready > 0 && (room.revents & (POLLERR | POLLHUP | POLLNVAL))) return Written::kGone;
  }
  return Written::kAll;
}

std::optional<int> Terminal::signalKey(std::uint8_t byte) const {
  if (sharedFlags_ < 0 || !(saved_.c_lflag & ISIG) || byte == _POSIX_VDISABLE) return std::nullopt;
  if (byte == saved_.c_cc[VINTR]) return SIGINT;
  if (byte == saved_.c_cc[VQUIT]) return SIGQUIT;
  if (byte == saved_.c_cc[VSUSP]) return 0;
  return std::nullopt;
}

TerminalSize Terminal::size() const {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return {80, 24};
  return {ws.ws_col, ws.ws_row};
}

}  // namespace pc
