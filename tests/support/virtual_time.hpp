#pragma once
// A time source for tests of the machine in memory: its time moves only when the machine waits,
// and then at once to the wait's deadline, so that a delay of any length takes no time at all.

#include <chrono>

#include "pc/clock.hpp"

namespace testsupport {

class VirtualTime {
 public:
  VirtualTime() = default;
  VirtualTime(const VirtualTime&) = delete;
  VirtualTime& operator=(const VirtualTime&) = delete;

  pc::Clock::time_point now() const { return now_; }
  // The source to give the machine; it refers to this object.
  const pc::TimeSource& source() const { return source_; }
  // As a wait for `deadline` does.
  void sleepToward(pc::Clock::time_point deadline) { source_.sleepToward(deadline); }

 private:
  pc::Clock::time_point now_ = pc::Clock::time_point{} + std::chrono::hours(1);
  pc::TimeSource source_{[this] { return now_; },
                         [this](pc::Clock::time_point deadline) {
                           if (deadline > now_) now_ = deadline;
                           return pc::Clock::duration::zero();
                         }};
};

}  // namespace testsupport
