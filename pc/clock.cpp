/*
 * Hands out the steady clock with sleeps cut short: 2 ms left gives 1.5 ms.
 */
#include "pc/clock.hpp"

namespace pc {

TimeSource realTime() {
  return {&Clock::now, [](Clock::time_point deadline) {
            Clock::duration left = deadline - Clock::now() - kWakeEarly;
            return left.count() > 0 ? left : Clock::duration::zero();
          }};
}

}  // namespace pc
