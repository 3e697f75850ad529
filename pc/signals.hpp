#pragma once
// Signals, turned into events that the machine's wait loop handles.
//
// Handlers only write the signal number into a self-pipe; the wait loop does the
// work (restore, stop, repaint). Crash signals cannot wait for the loop: their
// handler puts the terminal back itself, from a record armed in advance, then dies
// with the same signal. The handlers' few words of state are the only state
// outside the machine, since a handler can reach nothing else.

#include <termios.h>

#include <optional>

namespace pc {

class SignalEvents {
 public:
  // Catches SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH and the
  // crash signals; the old dispositions come back on destruction.
  SignalEvents();
  ~SignalEvents();
  SignalEvents(const SignalEvents&) = delete;
  SignalEvents& operator=(const SignalEvents&) = delete;

  int fd() const { return read_fd_; }  // readable while a signal waits
  std::optional<int> next();           // the next caught signal, without blocking

  // What a crash handler writes to the terminal before dying; disarmed with -1.
  static void armCrashRestore(int tty_fd, const termios& saved);

  // Ends the process by `sig` with its default action, as a shell expects.
  [[noreturn]] static void dieBy(int sig);
  // Stops the process as Ctrl-Z does by default; returns once it is continued.
  static void stopHere();

 private:
  int read_fd_ = -1;
};

}  // namespace pc
