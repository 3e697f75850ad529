#pragma once
// The sound device: one PortAudio output stream, opened on a thread of its own at start-up
// and kept open, playing silence between tones. PortAudio is not thread-safe, so every Pa_*
// call happens on that thread; the stream's callback renders from a ToneStream and does
// nothing else. Nothing here writes to the terminal, and nothing fails for want of a device.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "pc/tone_synth.hpp"

namespace pc {

inline constexpr double kSampleRate = 48000;  // float mono
// A power of two: the host's default low latency gives odd periods that crackle on PipeWire.
inline constexpr unsigned long kFramesPerBuffer = 256;
inline constexpr Clock::duration kBufferDuration = std::chrono::nanoseconds(
    1'000'000'000LL * kFramesPerBuffer / static_cast<long long>(kSampleRate));
// A stream whose callback has not run for this long is not playing: some PipeWire set-ups
// open and start a stream that never calls back.
inline constexpr std::chrono::milliseconds kCallbackWatchdog{200};

class AudioOut {
 public:
  enum class State { kStarting, kWorking, kFailed };

  // Returns at once; the device is opened in the background.
  explicit AudioOut(std::shared_ptr<ToneStream> tones);
  // Stops and closes everything. Waits for the thread at most about a second: should the
  // host hang in PortAudio, the thread is let go and cleans up after itself.
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  State state() const noexcept;
  // Working, not suspended, and the callback ran within kCallbackWatchdog.
  bool working() const noexcept;
  // From the program thread (not a signal handler) before the process stops: silences the
  // output at once and stops the stream, so no device keeps looping a tone while we are
  // stopped. Waits for the stream to stop for at most 250 ms.
  void suspend();
  // After the process continues: restarts the stream; the tone that was playing goes on.
  void resume();
  // How long Pa_Initialize took; zero until it has returned.
  std::chrono::nanoseconds initTime() const noexcept;
  // The open stream's output latency as PortAudio reports it: how long after the callback
  // a sample is heard. Zero without a stream.
  std::chrono::nanoseconds outputLatency() const noexcept;

  struct Core;  // shared with the audio thread, which may outlive us

 private:
  std::shared_ptr<Core> core_;
  std::thread thread_;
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
