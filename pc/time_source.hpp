#pragma once
// Where the machine's real time comes from, and how long a wait for a moment sleeps: the kernel's
// monotonic clock (RealTime), or a time source the machine is given.

#include "pc/clock.hpp"

namespace pc {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual Clock::time_point now() const = 0;
  // A wait that is to end at `deadline` begins: how long it may sleep before it looks again.
  virtual Clock::duration sleepToward(Clock::time_point deadline) = 0;
};

// The kernel's monotonic clock. The kernel wakes a sleeper a fraction of a millisecond late, and
// over the seven steps of a slide that adds up: a wait sleeps to kWakeEarly before its deadline
// and spins the rest.
class RealTime final : public TimeSource {
 public:
  static constexpr std::chrono::microseconds kWakeEarly{500};
  Clock::time_point now() const override { return Clock::now(); }
  Clock::duration sleepToward(Clock::time_point deadline) override;
};

}  // namespace pc
