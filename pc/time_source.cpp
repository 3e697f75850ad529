/*
 * Shortens a wait by kWakeEarly: 2 ms left gives 1.5 ms.
 */
#include "pc/time_source.hpp"

namespace pc {

Clock::duration RealTime::sleepToward(Clock::time_point deadline) {
  Clock::duration left = deadline - now() - kWakeEarly;
  return left.count() > 0 ? left : Clock::duration::zero();
}

}  // namespace pc
