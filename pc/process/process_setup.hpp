#pragma once
// What the process needs before the PC runs, and the one rule for the stacks of its threads.

#include <cstddef>

namespace pc {

// Every thread of ours, and by default every thread the libraries start (the sound servers'
// clients among them), gets this much stack rather than what RLIMIT_STACK gives: the terminfo
// library and ALSA's configuration parser use large frames and recurse, and a tiny `ulimit -s`
// would overflow them at once.
inline constexpr std::size_t kThreadStack = std::size_t{1} << 20;

// Raises the default stack of threads started from now on to kThreadStack, if below it.
void raiseDefaultThreadStack();

// The first thing the machine does, before it opens the terminal: a closed standard descriptor
// would be taken by the next open(), and the terminal could end up read as standard input, so
// /dev/null is parked on each closed one; and timed waits wake when they end, not up to the
// kernel's default slack later (seven slide steps must not drift).
class ProcessSetUp {
 public:
  ProcessSetUp();
  // Standard input was closed when the process started.
  bool stdinClosed() const { return stdinClosed_; }

 private:
  bool stdinClosed_;
};

// Whether `wanted` descriptors can still be opened under RLIMIT_NOFILE.
bool descriptorsToSpare(int wanted);

}  // namespace pc
