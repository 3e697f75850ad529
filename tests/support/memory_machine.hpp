#pragma once
// A machine with the screen in memory only, no standard input and no audio device, for
// in-memory tests of the console and the flow; its clock moves only by waiting (VirtualTime),
// unless `virtualTime` is false.

#include <unistd.h>

#include <optional>
#include <string_view>

#include "pc/machine.hpp"
#include "support/virtual_time.hpp"

namespace testsupport {

// A fresh one each call, in place of the one before: it is the one machine the console
// services reach until the next call.
// With `typed` (at most a pipe's worth), the bytes of its standard input, then its end: with
// no terminal, the keys come from there. With `audio` kDevice, the speaker plays to ALSA's
// default device, as the environment's configuration has it.
inline pc::Machine& bootMemoryMachine(bool virtualTime = true,
                                      std::optional<std::string_view> typed = std::nullopt,
                                      pc::Speaker::Output audio = pc::Speaker::Output::kNone) {
  static std::optional<pc::Machine> machine;
  static std::optional<VirtualTime> time;
  static int input = -1;
  machine.reset();
  time.emplace();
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
                                            .audio = audio,
                                            .time = virtualTime ? &time->source() : nullptr});
}

}  // namespace testsupport
