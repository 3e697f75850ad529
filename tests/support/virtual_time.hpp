#pragma once
// A time source for tests of the machine in memory: its time moves only when the machine waits,
// and then at once to the wait's deadline, so that a delay of any length takes no time at all.

#include <chrono>

#include "pc/time_source.hpp"

namespace testsupport {

class VirtualTime final : public pc::TimeSource {
 public:
  pc::Clock::time_point now() const override { return now_; }
  pc::Clock::duration sleepToward(pc::Clock::time_point deadline) override {
    if (deadline > now_) now_ = deadline;
    return pc::Clock::duration::zero();
  }

 private:
  pc::Clock::time_point now_ = pc::Clock::time_point{} + std::chrono::hours(1);
};

}  // namespace testsupport
