#pragma once
// Signals, turned into events that the machine's wait loop handles.
//
// The signals the loop acts on are blocked in the thread that catches them (and so in
// every thread started after it) and let through while the loop waits in ppoll() and
// once more on every pass of the loop (ppoll returns at once while input is always
// ready, and then never lets a pending signal through): a handler just notes the
// signal, and the loop does the work (restore, stop, repaint). No descriptor is
// needed, so this works with none to spare.
// Crash signals cannot wait for the loop: their handler, on an alternate stack, puts
// the terminal back itself from a record armed in advance, then dies by the same
// signal. A handler is given nothing by which to reach the machine, so what it needs is
// kept in signals.cpp itself: the notes of caught signals and the crash record, beside
// the dispositions found at the start, which are put back at the end.

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace pc {

// An alternate signal stack for the calling thread, so that a crash handler still runs
// when the thread's own stack has overflowed. Construct one first thing in every thread
// that runs the program's code; it is removed again on destruction.
class AltSignalStack {
 public:
  AltSignalStack();
  ~AltSignalStack();
  AltSignalStack(const AltSignalStack&) = delete;
  AltSignalStack& operator=(const AltSignalStack&) = delete;

 private:
  void* base_ = nullptr;
  std::size_t size_ = 0;
  bool installed_ = false;
};

class SignalEvents {
 public:
  // Catches every signal whose default action ends the process, and SIGTSTP, SIGCONT
  // and SIGWINCH; a signal ignored from the start stays ignored (SIGTSTP is still caught,
  // and stops nothing). Everything comes back as it was on destruction.
  SignalEvents();
  ~SignalEvents();
  SignalEvents(const SignalEvents&) = delete;
  SignalEvents& operator=(const SignalEvents&) = delete;

  // The signal mask for ppoll(): the caught signals let through.
  const sigset_t* waitMask() const { return &waitMask_; }
  // Lets the caught signals that are pending (blocked while the loop worked) be noted
  // now. Cheap when there are none.
  void takePending();
  // The next caught signal, those that end the process first.
  std::optional<int> next();
  // A caught signal that ends the process is waiting.
  bool endPending() const;

  // What a crash handler puts back before dying: the terminal on `ttyFd` gets the
  // `restore` sequences and `saved`, and `fileFlags` unless it is -1. Armed while the
  // terminal is set up.
  static void recordCrashRestore(int ttyFd, const termios& saved, std::string_view restore,
                                 int fileFlags = -1);
  static void armCrashRestore(bool armed);

  // Ends the process by `sig` with its default action, as a shell expects.
  [[noreturn]] static void dieBy(int sig);
  // Stops the process as Ctrl-Z does by default (or as a background job that touches
  // the terminal is stopped, for SIGTTOU); returns once it is continued, false when it
  // never stopped (an orphaned process group ignores stops). The SIGCONT of that
  // continue is taken here, not left as an event; signals that came while stopped are
  // noted.
  bool stopHere(int stopSignal = SIGTSTP);

 private:
  AltSignalStack altStack_;
  sigset_t startMask_{};
  sigset_t waitMask_{};
  sigset_t events_{};  // the caught signals the loop acts on
};

}  // namespace pc
