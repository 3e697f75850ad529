#include "pc/terminfo_reader.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace pc {

namespace {

// GNU screen (STY set) passes on the outer terminal's COLORTERM, yet has no 24-bit colour of
// its own: every cell would show black on white there, so inside it the entry's colour count
// decides.
const char* colorTerm() {
  return std::getenv("STY") != nullptr ? nullptr : std::getenv("COLORTERM");
}
bool inTmux() { return std::getenv("TMUX") != nullptr; }

TerminalCaps fromEntry() { return capsFromTerminfo(std::getenv("TERM"), colorTerm(), inTmux()); }
// What the environment says without an entry.
TerminalCaps withoutEntry() { return capsFromTerminfo(nullptr, colorTerm(), inTmux()); }

// File descriptor 2 points into a pipe while this lives (at /dev/null when no pipe can be
// had), so that nothing written there reaches a screen. Process wide: hold it briefly.
class StderrCaught {
 public:
  StderrCaught() {
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0) return;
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
  ~StderrCaught() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    if (read_ >= 0) ::close(read_);
  }
  StderrCaught(const StderrCaught&) = delete;
  StderrCaught& operator=(const StderrCaught&) = delete;

  // Something was written meanwhile.
  bool written() const {
    char byte;
    return read_ >= 0 && ::read(read_, &byte, 1) > 0;
  }

 private:
  int saved_ = -1;
  int read_ = -1;
};

constexpr std::size_t kReaderStack = 256 * 1024;

// Shared with a reader that may outlive the wait for it: the last of the two frees it.
// (A plain count, not a shared_ptr: the sanitizers' type check of its control block needs
// a pipe, and at start-up under `ulimit -n 4` there is none to be had.)
struct Reading {
  std::atomic<int> owners{2};
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  TerminalCaps caps;
};

void release(Reading* reading) {
  if (reading->owners.fetch_sub(1) == 1) delete reading;
}

void* readEntry(void* arg) {
  auto* reading = static_cast<Reading*>(arg);
  TerminalCaps caps = fromEntry();
  {
    std::lock_guard lock(reading->mutex);
    reading->caps = caps;
    reading->finished = true;
    reading->done.notify_all();
  }
  release(reading);
  return nullptr;
}

// The entry's capabilities, none when it did not arrive within `timeout`.
std::optional<TerminalCaps> readOnThread(std::chrono::milliseconds timeout) {
  auto* reading = new Reading;
  pthread_attr_t attr;
  pthread_t reader;
  bool started = ::pthread_attr_init(&attr) == 0;
  if (started) {
    ::pthread_attr_setstacksize(&attr, kReaderStack);
    started = ::pthread_create(&reader, &attr, readEntry, reading) == 0;
    ::pthread_attr_destroy(&attr);
  }
  if (!started) {
    delete reading;
    return fromEntry();  // no thread to be had: on our own stack, without a time limit
  }
  std::unique_lock lock(reading->mutex);
  if (!reading->done.wait_for(lock, timeout, [&] { return reading->finished; })) {
    // Stuck in the library, as in an open() that never returns: left there, not waited for.
    lock.unlock();
    ::pthread_detach(reader);
    release(reading);
    return std::nullopt;
  }
  lock.unlock();
  ::pthread_join(reader, nullptr);
  TerminalCaps caps = reading->caps;
  release(reading);
  return caps;
}

}  // namespace

TerminalCaps readTerminalCaps(std::chrono::milliseconds timeout) {
  std::optional<TerminalCaps> caps;
  bool complained = false;
  {
    StderrCaught caught;
    caps = readOnThread(timeout);
    complained = caught.written();
  }
  if (!caps || complained) return withoutEntry();
  return *caps;
}

}  // namespace pc
