#pragma once
// A machine with the screen in memory only, no standard input and no audio device, for
// in-memory tests of the console and the flow; its clock moves only by waiting, unless
// `virtualClock` is false.

#include "pc/machine.hpp"

namespace testsupport {

inline pc::Machine& bootMemoryMachine(bool virtualClock = true) {
  return pc::Machine::boot(pc::MachineOptions{.terminal = false,
                                              .stdinFd = -1,
                                              .audio = pc::Speaker::Output::kNone,
                                              .virtualClock = virtualClock});
}

}  // namespace testsupport
