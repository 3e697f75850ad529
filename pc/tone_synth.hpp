#pragma once
// The speaker's sound: the PC timer's divisor arithmetic and a square-wave synthesiser,
// both as a pure function of timed events and as the state an audio callback renders from.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

#include "pc/clock.hpp"
#include "pc/spsc_queue.hpp"

namespace pc {

inline constexpr long kTimerClock = 1193181;  // Hz, the PC timer's input clock
inline constexpr long kMaxDivisor = 65535;    // the timer's counter is 16 bits wide
inline constexpr float kToneAmplitude = 0.2f;

// kTimerClock / hz, the remainder dropped. 0 means the speaker stays off: for hz 0, for hz
// above kTimerClock, and for hz below 19, whose divisor would not fit the counter.
int timerDivisor(unsigned hz);
// The tone a divisor gives: kTimerClock / divisor Hz; 0 for divisor 0.
double toneFrequency(int divisor);

// From `at` on, the speaker plays the tone of `divisor`; divisor 0 turns it off.
struct ToneEvent {
  Clock::time_point at;
  int divisor;
};

// A square wave of ±kToneAmplitude. A change of tone keeps the phase running, so the wave
// has no edge other than its own; a tone after silence starts at the top of its first half
// period. Tones above half the sample rate would only alias and are rendered silent.
class SquareWave {
 public:
  explicit SquareWave(double sampleRate) : sampleRate_(sampleRate) {}
  void set(int divisor) noexcept;
  void render(std::span<float> out) noexcept;
  int divisor() const noexcept { return divisor_; }

 private:
  double sampleRate_;
  int divisor_ = 0;
  bool audible_ = false;
  double phase_ = 0;  // in periods, [0, 1)
  double step_ = 0;   // periods per sample
};

// The samples from `from` (sample 0) up to `to`, sample n standing for from + n / sampleRate.
// An event, in time order, takes effect at the first sample at or after its time; events
// before `from` set the state at `from`, where a tone then starts afresh.
std::vector<float> renderTones(std::span<const ToneEvent> events, Clock::time_point from,
                               Clock::time_point to, double sampleRate);

// The speaker's state shared between the program thread, which posts events, and the audio
// callback, which renders them. The callback keeps a sample timeline that runs `lead` behind
// the clock (one buffer is enough): an event then lands on the sample of its own time, so
// tone lengths are sample-exact while callbacks come steadily, and starts at most about
// `lead` after its time. An event already behind the timeline (late callback, a stream that
// started late) starts at the buffer's first sample, and the rest of its cue moves with it:
// a late start shifts the cue and never cuts a tone short. The timeline is pulled gently
// towards the clock and jumps back to it after a stall (stopped stream, lost callbacks).
class ToneStream {
 public:
  // The `now` of the render that wrote the first sample of the event posted for `at`: when
  // that buffer is due at the device.
  struct Rendered {
    Clock::time_point at;
    Clock::time_point renderedAt;
  };

  ToneStream(double sampleRate, Clock::duration lead);

  // Program thread. Never blocks; when the ring is full, the callback catches up with the
  // newest state instead of replaying every event.
  void post(ToneEvent event) noexcept;
  bool nextRendered(Rendered& out) noexcept;
  // Entry time of the latest callback; Clock's epoch until the first.
  Clock::time_point lastRender() const noexcept;

  // Audio callback: fills `out`, the buffer that is due at `now`.
  void render(std::span<float> out, Clock::time_point now) noexcept;

 private:
  void follow(Clock::time_point now) noexcept;
  double positionOf(Clock::time_point t) const noexcept;

  SpscQueue<ToneEvent, 256> events_;
  SpscQueue<Rendered, 64> rendered_;
  std::atomic<int> latest_{0};
  std::atomic<bool> overflow_{false};
  std::atomic<Clock::rep> lastRender_{0};
  static_assert(std::atomic<Clock::rep>::is_always_lock_free);

  // Owned by the callback.
  SquareWave wave_;
  double sampleRate_;
  Clock::duration lead_;
  bool started_ = false;
  Clock::time_point origin_{};  // timeline sample 0
  double position_ = 0;         // timeline sample of out[0]
  double shift_ = 0;            // samples the current cue plays behind its events' times
};

}  // namespace pc
