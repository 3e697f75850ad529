#pragma once
// The signals that a faulting instruction (or abort) raises in the thread that caused it:
// returning from their handler would only fault again, so the crash handler restores the
// terminal and dies by the signal. No thread blocks them: a blocked one ends the process at
// once, without the handler and so without the restore.

#include <array>
#include <csignal>

namespace pc {

inline constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                             SIGABRT, SIGSYS, SIGTRAP};

}  // namespace pc
