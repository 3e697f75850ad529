#pragma once
// The speaker's sound: the PC timer's divisor arithmetic, a square-wave synthesiser, and one
// cue's samples as a pure function of its timed events.

#include <array>
#include <chrono>
#include <cstddef>
#include <span>

#include "pc/clock.hpp"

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
  MachineTime at;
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

 private:
  double sampleRate_;
  int divisor_ = 0;
  bool audible_ = false;
  double phase_ = 0;  // in periods, [0, 1)
  double step_ = 0;   // periods per sample
};

// One cue's samples: sample 0 is its first tone's time, sample n that time plus
// n / sampleRate, and each event takes effect at the first sample at or after its time. A cue
// is written ahead as far as it is known: up to its latest event, or further while a delay
// holds the speaker as it is. An event whose sample has already been written (a cue that
// arrived late) takes the first sample not yet written, and the rest of the cue moves with
// it: every tone keeps its length.
class ToneTrack {
 public:
  static constexpr std::size_t kMaxEvents = 64;  // a cue with more ends at its last

  explicit ToneTrack(double sampleRate) : wave_(sampleRate), sampleRate_(sampleRate) {}

  // A new cue, starting with `first` at sample `at`: 0 on a fresh stream; at least written()
  // where it follows another cue on the same stream, whose samples stay as they were.
  void begin(ToneEvent first, std::size_t at = 0) noexcept;
  // The cue's next event, in time order. False when the cue is full.
  bool add(ToneEvent event) noexcept;
  // The speaker stays as it is until at least `until`.
  void hold(MachineTime until) noexcept;

  MachineTime origin() const noexcept { return origin_; }
  // The sample of time `t` on the cue's timeline, its shift included.
  double sampleAt(MachineTime t) const noexcept { return base_ + sampleOf(t) + shift_; }
  // The samples known: up to the latest event or hold.
  std::size_t known() const noexcept;
  std::size_t written() const noexcept { return written_; }
  // Whether the speaker is on at the end of what is known.
  bool on() const noexcept { return count_ > 0 && events_[count_ - 1].divisor != 0; }

  // The next out.size() samples; past known(), the speaker as the last event left it.
  void render(std::span<float> out) noexcept;
  // Renders again from sample `at` (at most written(); not before the cue's first): what a
  // device that was stopped did not play.
  void rewind(std::size_t at) noexcept;

 private:
  struct Placed {
    double sample;
    int divisor;
  };
  double sampleOf(MachineTime t) const noexcept;

  SquareWave wave_;
  double sampleRate_;
  MachineTime origin_{};
  std::array<Placed, kMaxEvents> events_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;  // the first event not yet applied to the wave
  double shift_ = 0;      // samples the cue plays behind its events' times
  double holdUntil_ = 0;  // in samples
  std::size_t written_ = 0;
  std::size_t base_ = 0;  // the cue's first sample
};

}  // namespace pc
