#pragma once
// The PC's two times. Real time is the kernel's monotonic clock (Clock), what the devices and the
// terminal live by. Machine time (MachineClock) is the PC's own: the real clock less the time
// the process spent stopped, and inside a cue the cue's time, which runs ahead of the real clock
// (cue_clock.hpp). Each is a type of its own, so that one cannot stand for the other: only the
// cue clock turns one into the other.

#include <chrono>

namespace pc {

using Clock = std::chrono::steady_clock;

struct MachineClock {
  using duration = Clock::duration;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<MachineClock>;
  static constexpr bool is_steady = true;
};
using MachineTime = MachineClock::time_point;

}  // namespace pc
