#pragma once
// Whoever wants to see what the speaker does (a test, a benchmark) gives the machine one of
// these. Each call is made on the thread named, must be quick and must not block; none is
// made when no observer is given.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/sound/tone_synth.hpp"

namespace pc {

class SpeakerObserver {
 public:
  virtual ~SpeakerObserver() = default;
  // Program thread: a sound or nosound as the speaker took it (sound(0) shows as divisor 0).
  virtual void toneEvent(const ToneEvent&) {}
  // Program thread: the terminal bell stands in for cue `cue` (counted from 1).
  virtual void bellRung(int /*cue*/) {}
  // Audio thread: the device opened for a cue, after `took`; or it did not open.
  virtual void deviceOpened(std::chrono::nanoseconds /*took*/) {}
  virtual void deviceFailed() {}
  // Audio thread: samples of cue `cue` from sample `position` on, as given to the device.
  virtual void samplesWritten(int /*cue*/, std::size_t /*position*/,
                              std::span<const std::int16_t> /*samples*/) {}
};

}  // namespace pc
