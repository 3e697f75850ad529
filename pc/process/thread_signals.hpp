#pragma once
// A thread of the machine's own (the audio thread, the terminfo reader) takes none of the
// process's signals, those are the program's to handle; but the crash signals, which only the
// thread that faulted can take. A thread started while this lives inherits that mask.

#include <pthread.h>

#include <csignal>

#include "pc/terminal/crash_signals.hpp"

namespace pc {

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    for (int fault : kCrashSignals) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace pc
