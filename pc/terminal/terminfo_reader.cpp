#include "pc/terminal/terminfo_reader.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "pc/process/process_setup.hpp"
#include "pc/process/stderr_aside.hpp"
#include "pc/process/thread_signals.hpp"
#include "pc/terminal/signals.hpp"

namespace pc {

namespace {

// Shared with a reader that may outlive the wait for it: the last of the two frees it.
// (A plain count, not a shared_ptr: the sanitizers' type check of its control block needs
// a pipe, and at start-up under `ulimit -n 4` there is none to be had.)
struct Reading {
  explicit Reading(const std::string& t) : term(t) {}
  std::atomic<int> owners{2};
  const std::string term;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::optional<TerminfoFacts> entry;
};

void release(Reading* reading) {
  if (reading->owners.fetch_sub(1) == 1) delete reading;
}

void* readEntry(void* arg) {
  AltSignalStack altStack;  // a crash in the library still restores the terminal
  auto* reading = static_cast<Reading*>(arg);
  std::optional<TerminfoFacts> entry = readTerminfo(reading->term);
  {
    std::lock_guard lock(reading->mutex);
    reading->entry = std::move(entry);
    reading->finished = true;
    reading->done.notify_all();
  }
  release(reading);
  return nullptr;
}

// The entry, as readTerminfo gives it; given up (none) when it takes longer than `timeout`.
std::optional<TerminfoFacts> readOnThread(const std::string& term,
                                          std::chrono::milliseconds timeout) {
  auto* reading = new Reading(term);
  pthread_attr_t attr;
  pthread_t reader;
  bool started = ::pthread_attr_init(&attr) == 0;
  if (started) {
    ::pthread_attr_setstacksize(&attr, kThreadStack);
    // Left stuck, it must not take a signal meant for the program.
    SignalsBlocked blocked;
    started = ::pthread_create(&reader, &attr, readEntry, reading) == 0;
    ::pthread_attr_destroy(&attr);
  }
  if (!started) {
    delete reading;
    return readTerminfo(term);  // no thread to be had: on our own stack, without a time limit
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
  std::optional<TerminfoFacts> entry = std::move(reading->entry);
  release(reading);
  return entry;
}

}  // namespace

std::optional<TerminfoFacts> readTerminfoGuarded(const std::string& term,
                                                 std::chrono::milliseconds timeout) {
  std::optional<TerminfoFacts> entry;
  bool complained = false;
  {
    StderrAside aside;
    entry = readOnThread(term, timeout);
    complained = aside.written();
  }
  if (complained) return std::nullopt;
  return entry;
}

}  // namespace pc
