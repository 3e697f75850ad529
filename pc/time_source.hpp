#pragma once
// Where the machine's real time comes from, and how long a wait for a moment sleeps: the kernel's
// monotonic clock (realTime()), or a time source the machine is given. Two functions rather
// than virtual ones: the sanitizers' check of a virtual call needs a descriptor of its own,
// which a process at its descriptor limit does not have.

#include <functional>

#include "pc/clock.hpp"

namespace pc {

struct TimeSource {
  std::function<Clock::time_point()> now;
  // A wait that is to end at `deadline` begins: how long it may sleep before it looks again.
  std::function<Clock::duration(Clock::time_point deadline)> sleepToward;
};

// The kernel's wake-up of a sleeper comes a fraction of a millisecond late, and over the seven
// steps of a slide that adds up: a wait sleeps to this much before its deadline and spins the
// rest.
inline constexpr std::chrono::microseconds kWakeEarly{500};

// The kernel's monotonic clock.
TimeSource realTime();

}  // namespace pc
