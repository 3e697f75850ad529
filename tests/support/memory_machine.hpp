#pragma once
// A machine with the screen in memory only, no standard input, no audio device and
// a clock that moves only by waiting: for in-memory tests of the console and the flow.

#include "pc/machine.hpp"

namespace testsupport {

inline pc::Machine& bootMemoryMachine(bool virtualClock = true,
                                      pc::SpeakerObserver* observer = nullptr) {
  return pc::Machine::boot(pc::MachineOptions{.terminal = false,
                                              .stdinFd = -1,
                                              .audio = pc::Speaker::Output::kNone,
                                              .virtualClock = virtualClock,
                                              .speakerObserver = observer});
}

}  // namespace testsupport
