#include "pc/terminal/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "pc/terminal/crash_signals.hpp"
#include "pc/terminal/terminal.hpp"

namespace pc {

namespace {

// Signals that do not end the process and that the loop still acts on.
constexpr std::array kOtherEvents = {SIGTSTP, SIGCONT, SIGWINCH};

bool isCrash(int sig) {
  for (int s : kCrashSignals)
    if (s == sig) return true;
  return false;
}

bool isOtherEvent(int sig) {
  for (int s : kOtherEvents)
    if (s == sig) return true;
  return false;
}

// The signals whose default action ends the process (with or without a core): the crash
// signals and these; the real-time ones from SIGRTMIN on, the few below it being the C
// library's own.
bool endsByDefault(int sig) {
  if (isCrash(sig)) return true;
  switch (sig) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGUSR1:
    case SIGUSR2:
    case SIGPIPE:
    case SIGALRM:
    case SIGTERM:
    case SIGSTKFLT:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGVTALRM:
    case SIGPROF:
    case SIGIO:
    case SIGPWR:
      return true;
    default:
      return sig >= SIGRTMIN && sig <= SIGRTMAX;
  }
}

// Reached from signal handlers only; see the header.
std::array<std::atomic<bool>, NSIG> caughtSignals{};
static_assert(std::atomic<bool>::is_always_lock_free);
struct CrashRestore {
  std::atomic<bool> armed{false};
  int fd = -1;
  termios saved{};
  std::array<char, 256> bytes{};
  std::size_t size = 0;
  int fileFlags = -1;
} crashRestore;
std::array<struct sigaction, NSIG> oldActions{};
std::array<bool, NSIG> installedSignals{};

void onEvent(int sig) { caughtSignals[sig].store(true); }

// How long a crash handler waits for a terminal to take the restore, at most.
constexpr int kCrashWriteMs = 200;

void onCrash(int sig) {
  if (crashRestore.armed.exchange(false)) {
    // What the terminal has not read yet is dropped, so that the restore fits even when it
    // stopped reading; the descriptor does not block, and the wait for room is bounded.
    int fd = crashRestore.fd;
    ::tcflush(fd, TCOFLUSH);
    std::string_view rest(crashRestore.bytes.data(), crashRestore.size);
    for (int waited = 0; !rest.empty() && waited < kCrashWriteMs;) {
      ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n > 0) {
        rest.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        pollfd room{fd, POLLOUT, 0};
        ::poll(&room, 1, 10);
        waited += 10;
      } else if (!(n < 0 && errno == EINTR)) {
        break;
      }
    }
    ::tcsetattr(fd, TCSANOW, &crashRestore.saved);
    if (crashRestore.fileFlags >= 0) ::fcntl(fd, F_SETFL, crashRestore.fileFlags);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

bool install(int sig, void (*handler)(int)) {
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) != 0) return false;
  // A signal ignored from the start stays ignored: nohup, or a background job of a
  // shell without job control.
  if (old.sa_handler == SIG_IGN && !isOtherEvent(sig)) return false;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // A crash in the background restores all the same, never stopped on the way (SIGTTOU).
  if (handler == onCrash) sigaddset(&sa.sa_mask, SIGTTOU);
  sa.sa_flags = SA_RESTART | (handler == onCrash ? SA_ONSTACK : 0);
  if (::sigaction(sig, &sa, nullptr) != 0) return false;
  oldActions[sig] = old;
  installedSignals[sig] = true;
  return true;
}

constexpr std::size_t kAltStackSize = 64 * 1024;

}  // namespace

AltSignalStack::AltSignalStack() {
  std::size_t size = kAltStackSize;
  void* base =
      ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (base == MAP_FAILED) return;
  stack_t st{};
  st.ss_sp = base;
  st.ss_size = size;
  if (::sigaltstack(&st, nullptr) != 0) {
    ::munmap(base, size);
    return;
  }
  base_ = base;
  size_ = size;
  installed_ = true;
}

AltSignalStack::~AltSignalStack() {
  if (!installed_) return;
  stack_t st{};
  st.ss_flags = SS_DISABLE;
  ::sigaltstack(&st, nullptr);
  ::munmap(base_, size_);
}

SignalEvents::SignalEvents() {
  sigemptyset(&events_);
  for (int sig = 1; sig < NSIG; ++sig) {
    caughtSignals[sig].store(false);
    installedSignals[sig] = false;
    if (isCrash(sig)) {
      install(sig, onCrash);
    } else if ((endsByDefault(sig) || isOtherEvent(sig)) && install(sig, onEvent)) {
      sigaddset(&events_, sig);
    }
  }
  ::pthread_sigmask(SIG_BLOCK, &events_, &startMask_);
  waitMask_ = startMask_;
}

SignalEvents::~SignalEvents() {
  crashRestore.armed.store(false);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (installedSignals[sig]) ::sigaction(sig, &oldActions[sig], nullptr);
    installedSignals[sig] = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &startMask_, nullptr);
}

void SignalEvents::takePending() {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return;
  bool any = false;
  for (int sig = 1; sig < NSIG && !any; ++sig)
    any = sigismember(&pending, sig) == 1 && sigismember(&events_, sig) == 1 &&
          sigismember(&waitMask_, sig) == 0;
  if (!any) return;
  // Unblocking delivers them before the call returns; their handlers note them.
  sigset_t before;
  ::pthread_sigmask(SIG_SETMASK, &waitMask_, &before);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

std::optional<int> SignalEvents::next() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!isOtherEvent(sig) && caughtSignals[sig].exchange(false)) return sig;
  }
  for (int sig : kOtherEvents) {
    if (caughtSignals[sig].exchange(false)) return sig;
  }
  return std::nullopt;
}

bool SignalEvents::endPending() const {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!isOtherEvent(sig) && caughtSignals[sig].load()) return true;
  }
  return false;
}

void SignalEvents::recordCrashRestore(int ttyFd, const termios& saved, std::string_view restore,
                                      int fileFlags) {
  crashRestore.armed.store(false);
  crashRestore.fd = ttyFd;
  crashRestore.saved = saved;
  restore = restore.substr(0, crashRestore.bytes.size());
  std::copy(restore.begin(), restore.end(), crashRestore.bytes.begin());
  crashRestore.size = restore.size();
  crashRestore.fileFlags = fileFlags;
}

void SignalEvents::armCrashRestore(bool armed) {
  crashRestore.armed.store(armed && crashRestore.fd >= 0);
}

void SignalEvents::dieBy(int sig) {
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  std::_Exit(128 + sig);  // a signal whose default is to continue cannot end us
}

bool SignalEvents::stopHere(int stopSignal) {
  struct sigaction mine {};
  ::sigaction(stopSignal, nullptr, &mine);
  // Ignored by the parent from the start (and caught since, to be told of it): never stopped.
  bool parentIgnores = installedSignals[stopSignal] && oldActions[stopSignal].sa_handler == SIG_IGN;
  if (mine.sa_handler == SIG_IGN || parentIgnores) return false;
  ::signal(stopSignal, SIG_DFL);
  // Let the stop and the continue through: the SIGCONT handler then runs before
  // raise() returns, and its note is taken below.
  caughtSignals[SIGCONT].store(false);
  sigset_t both, before;
  sigemptyset(&both);
  sigaddset(&both, stopSignal);
  sigaddset(&both, SIGCONT);
  ::pthread_sigmask(SIG_UNBLOCK, &both, &before);
  ::raise(stopSignal);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(stopSignal, &mine, nullptr);
  // What came while stopped (the shell's kill sends its signal, then SIGCONT).
  takePending();
  return caughtSignals[SIGCONT].exchange(false);
}

}  // namespace pc
