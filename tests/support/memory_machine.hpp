#pragma once
// A machine with the screen in memory only, no standard input and no audio device, for
// in-memory tests of the console and the flow; its clock moves only by waiting, unless
// `virtualClock` is false.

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
