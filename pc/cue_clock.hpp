#pragma once
// Machine time, and the run-ahead of a cue. The clock shows the real time less the time the
// process spent stopped, so that a slide or a tone goes on where it was after a stop. A delay
// while a tone sounds moves machine time on without waiting (Machine::delay): the cue runs ahead
// of the clock, machine time stands at the cue's time, and the machine's next wait of another
// kind first lets the clock catch up with it.

#include <optional>

#include "pc/clock.hpp"
#include "pc/time_source.hpp"

namespace pc {

class CueClock {
 public:
  explicit CueClock(const TimeSource& time) : time_(time) {}

  // Machine time: the cue's while one runs ahead of the clock, else the clock's.
  MachineTime now() const { return ahead_.value_or(clockNow()); }
  // Machine time as the clock shows it.
  MachineTime clockNow() const { return machineAt(time_.now()); }
  // The real time the clock is read from.
  Clock::time_point realNow() const { return time_.now(); }
  // What the clock shows at real time `t`, and the real time at which it shows `t`, the time
  // stopped so far taken into account.
  MachineTime machineAt(Clock::time_point t) const {
    return MachineTime(t.time_since_epoch() - stopped_);
  }
  Clock::time_point realAt(MachineTime t) const {
    return Clock::time_point(t.time_since_epoch() + stopped_);
  }

  // The cue the machine runs ahead in, if any: the machine time it stands at.
  const std::optional<MachineTime>& ahead() const { return ahead_; }
  void runAhead(MachineTime until) { ahead_ = until; }
  // The clock has caught up with the cue (or the cue is given up as ahead): the clock's time is
  // machine time again.
  void caughtUp() { ahead_.reset(); }

  // The process was stopped for `span`: the clock did not move meanwhile.
  void stopped(Clock::duration span) { stopped_ += span; }

 private:
  const TimeSource& time_;
  std::optional<MachineTime> ahead_;
  Clock::duration stopped_{};
};

}  // namespace pc
