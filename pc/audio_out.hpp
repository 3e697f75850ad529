#pragma once
// The sound device: ALSA's "default" PCM (a card, or PulseAudio or PipeWire through their
// ALSA plugins), opened once at start-up by a thread of our own and fed by it. The stream
// runs only while there is something to play: it starts at a tone and rests (paused, or
// stopped where the device cannot pause) once the speaker has been off for kRestAfter, so
// between cues nothing of it runs and a sound server can suspend its sink. Nothing here
// writes to the terminal, and nothing fails for want of a device.

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "pc/tone_synth.hpp"

namespace pc {

inline constexpr unsigned kSampleRate = 48000;  // mono, 16 bits
inline constexpr unsigned kPeriodFrames = 128;  // what one write gives the device
inline constexpr unsigned kBufferPeriods = 3;   // what the device may hold
inline constexpr Clock::duration kPeriodDuration =
    std::chrono::nanoseconds(1'000'000'000LL * kPeriodFrames / kSampleRate);
// How far the tone timeline runs behind the clock: a full buffer and a little scheduling
// slack, so that an event lands on the sample of its own time and tone lengths are exact.
inline constexpr Clock::duration kToneLead =
    kPeriodDuration * kBufferPeriods + std::chrono::milliseconds(1);
// The stream rests this long after the speaker was turned off.
inline constexpr std::chrono::milliseconds kRestAfter{500};
// A running stream that takes no samples for this long is not playing.
inline constexpr std::chrono::milliseconds kStallLimit{200};

class AudioOut {
 public:
  enum class State { kStarting, kWorking, kFailed };

  // Returns at once; the device is tried in the background.
  explicit AudioOut(std::shared_ptr<ToneStream> tones, std::string device = "default");
  // Closes everything. Waits for the thread at most about a second: should the device hang,
  // the thread is let go and cleans up after itself.
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // After each event posted to the ToneStream: wakes the thread, which runs the stream for
  // a tone and keeps it running until kRestAfter after the speaker goes off.
  void notify(ToneEvent event);

  State state() const noexcept;
  // Working, not suspended, and a running stream took samples within kStallLimit. A
  // resting stream is silence by choice, not a dead device.
  bool working() const noexcept;
  // Whether the stream runs at this moment.
  bool streamRunning() const noexcept;
  // From the program thread (not a signal handler) before the process stops: rests the
  // stream at once, so no device keeps playing while we are stopped. Waits at most 250 ms.
  void suspend();
  // After the process continues: a tone that was playing goes on.
  void resume();
  // How long opening the device took; zero until it has.
  std::chrono::nanoseconds openTime() const noexcept;
  // How many times the stream started to play a cue.
  int starts() const noexcept;

  struct Core;  // shared with the audio thread, which may outlive us

 private:
  std::shared_ptr<Core> core_;
  pthread_t thread_{};
  bool threadStarted_ = false;
};

// For its lifetime, file descriptor 2 points at /dev/null; afterwards it is put back. Process
// wide: whatever any thread writes to standard error meanwhile is lost, so hold it briefly.
class StderrHold {
 public:
  StderrHold() noexcept;
  ~StderrHold();
  StderrHold(const StderrHold&) = delete;
  StderrHold& operator=(const StderrHold&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace pc
