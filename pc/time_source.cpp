#include "pc/time_source.hpp"

namespace pc {

Clock::duration RealTime::sleepToward(Clock::time_point deadline) {
  Clock::duration left = deadline - now();
  return left > kWakeEarly ? left - kWakeEarly : Clock::duration::zero();
}

}  // namespace pc
