#pragma once
// A machine with the screen in memory only, no standard input, no audio device and
// a clock that moves only by waiting: for in-memory tests of the console and the flow.

#include <optional>

#include "pc/machine.hpp"

namespace testsupport {

// A fresh one each call, in place of the one before: it is the one machine the console
// services reach until the next call.
inline pc::Machine& bootMemoryMachine(bool virtualClock = true) {
  static std::optional<pc::Machine> machine;
  machine.reset();
  return machine.emplace(pc::MachineOptions{.terminal = false,
                                            .stdinFd = -1,
                                            .audio = pc::Speaker::Output::kNone,
                                            .virtualClock = virtualClock});
}

}  // namespace testsupport
