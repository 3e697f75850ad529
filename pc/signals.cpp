/*
 * Turns caught signals into bytes on a non-blocking pipe, and puts the terminal back when the
 * process crashes. The constructor opens the pipe and installs the handlers; onEvent writes to one
 * end and next() reads the other. The crash path bypasses the pipe and uses the record that
 * armCrashRestore fills. Pipe end, record and old dispositions are globals, so only one
 * SignalEvents may live at a time.
 */
#include "pc/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "pc/terminal.hpp"

namespace pc {

namespace {

constexpr std::array kEventSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Reached from signal handlers only; see the header.
int g_write_fd = -1;
struct CrashRestore {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios saved{};
} g_crash;
struct sigaction g_old_event[kEventSignals.size()];
struct sigaction g_old_crash[kCrashSignals.size()];

void onEvent(int sig) {
  // The interrupted code may be about to read errno, which the write can change.
  int saved_errno = errno;
  unsigned char byte = static_cast<unsigned char>(sig);
  if (g_write_fd >= 0) [[maybe_unused]]
    auto n = ::write(g_write_fd, &byte, 1);
  errno = saved_errno;
}

void onCrash(int sig) {
  if (g_crash.armed) {
    // Cleared first, so a second fault during the restore goes straight to the default action.
    g_crash.armed = 0;
    [[maybe_unused]] auto n = ::write(g_crash.fd, kTerminalRestore.data(), kTerminalRestore.size());
    ::tcsetattr(g_crash.fd, TCSANOW, &g_crash.saved);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// The old disposition is saved even when the handler is not installed, so the destructor can
// restore every entry alike.
void install(int sig, void (*handler)(int), struct sigaction* old) {
  ::sigaction(sig, nullptr, old);
  // A signal ignored from the start stays ignored: nohup, or a background job of a
  // shell without job control.
  if (old->sa_handler == SIG_IGN && sig != SIGCONT && sig != SIGWINCH && sig != SIGTSTP) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

SignalEvents::SignalEvents() {
  int fds[2];
  // Without a pipe no handler is installed, and read_fd_ stays -1, which tells the destructor to
  // undo nothing.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_fd_ = fds[0];
  g_write_fd = fds[1];
  for (size_t i = 0; i < kEventSignals.size(); ++i)
    install(kEventSignals[i], onEvent, &g_old_event[i]);
  for (size_t i = 0; i < kCrashSignals.size(); ++i)
    install(kCrashSignals[i], onCrash, &g_old_crash[i]);
}

SignalEvents::~SignalEvents() {
  if (read_fd_ < 0) return;
  // Handlers go before the pipe closes, or a late signal could write to a reused descriptor.
  for (size_t i = 0; i < kEventSignals.size(); ++i)
    ::sigaction(kEventSignals[i], &g_old_event[i], nullptr);
  for (size_t i = 0; i < kCrashSignals.size(); ++i)
    ::sigaction(kCrashSignals[i], &g_old_crash[i], nullptr);
  g_crash.armed = 0;
  ::close(g_write_fd);
  g_write_fd = -1;
  ::close(read_fd_);
}

std::optional<int> SignalEvents::next() {
  unsigned char byte;
  // An empty pipe fails the read at once and yields no signal.
  if (read_fd_ >= 0 && ::read(read_fd_, &byte, 1) == 1) return byte;
  return std::nullopt;
}

void SignalEvents::armCrashRestore(int tty_fd, const termios& saved) {
  g_crash.armed = 0;
  if (tty_fd < 0) return;
  g_crash.fd = tty_fd;
  g_crash.saved = saved;
  g_crash.armed = 1;
}

void SignalEvents::dieBy(int sig) {
  ::signal(sig, SIG_DFL);
  // Were `sig` blocked, the raise would only leave it pending.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  std::_Exit(128 + sig);  // a signal whose default is to continue cannot end us
}

void SignalEvents::stopHere() {
  // With onEvent still installed, the raise would queue another event instead of stopping.
  struct sigaction mine {};
  ::sigaction(SIGTSTP, nullptr, &mine);
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &mine, nullptr);
}

}  // namespace pc
