#pragma once
// A machine with the screen in memory only, no standard input and no audio device, for
// in-memory tests of the console and the flow; its clock moves only by waiting, unless
// `virtualClock` is false.

#include <unistd.h>

#include <optional>
#include <string_view>

#include "pc/machine.hpp"

namespace testsupport {

// A fresh one each call, in place of the one before: it is the one machine the console
// services reach until the next call.
// With `typed` (at most a pipe's worth), the bytes of its standard input, then its end: with
// no terminal, the keys come from there. `observer` sees what the speaker does.
inline pc::Machine& bootMemoryMachine(bool virtualClock = true,
                                      std::optional<std::string_view> typed = std::nullopt,
                                      pc::SpeakerObserver* observer = nullptr) {
  static std::optional<pc::Machine> machine;
  static int input = -1;
  machine.reset();
  if (input >= 0) ::close(input);
  input = -1;
  int ends[2];
  if (typed && ::pipe(ends) == 0) {
    [[maybe_unused]] auto n = ::write(ends[1], typed->data(), typed->size());
    ::close(ends[1]);
    input = ends[0];
  }
  return machine.emplace(pc::MachineOptions{.terminal = false,
                                            .stdinFd = input,
                                            .audio = pc::Speaker::Output::kNone,
                                            .virtualClock = virtualClock,
                                            .speakerObserver = observer});
}

}  // namespace testsupport
