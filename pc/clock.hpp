#pragma once
// The PC's clock. Real time is the kernel's monotonic clock (Clock), what the devices and the
// terminal live by; the machine reads it from the time source it is given (TimeSource).
// Machine time (MachineClock) is the PC's own: the real clock less the time the process spent
// stopped, and inside a cue the cue's time, which runs ahead of the real clock (CueClock). Each
// time is a type of its own, so that one cannot stand for the other: only the cue clock turns
// one into the other.

#include <chrono>
#include <functional>
#include <optional>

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

// Where the machine's real time comes from, and how long a wait for a moment sleeps: the
// kernel's monotonic clock (realTime()), or a time source the machine is given. Two functions
// rather than virtual ones: the sanitizers' check of a virtual call needs a descriptor of its
// own, which a process at its descriptor limit does not have.
struct TimeSource {
  std::function<Clock::time_point()> now;
  // A wait that is to end at `deadline` begins: how long it may sleep before it looks again.
  std::function<Clock::duration(Clock::time_point deadline)> sleepToward;
};

// The kernel wakes a sleeper a fraction of a millisecond late, and over the seven steps of a
// slide that adds up: a wait sleeps to this much before its deadline and spins the rest.
inline constexpr std::chrono::microseconds kWakeEarly{500};

// The kernel's monotonic clock.
TimeSource realTime();

// Machine time, and the run-ahead of a cue. The clock shows the real time less the time the
// process spent stopped, so that a slide or a tone goes on where it was after a stop. A delay
// while a tone sounds moves machine time on without waiting (Machine::delay): the cue runs ahead
// of the clock, machine time stands at the cue's time, and the machine's next wait of another
// kind first lets the clock catch up with it.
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
