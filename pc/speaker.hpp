#pragma once
// The PC speaker: sound/nosound as timed tone events, played through the sound device, with
// the terminal bell standing in when there is no device to play them.
//
// Bell rule: while the device is not known to work (none opened, still being tried, or its
// open stream stopped taking samples; a stream closed during silence is not a fault), sound() asks
// for the bell when its tone starts after at least 300 ms of silence, or is the first tone since
// start-up. A tone that follows another within 300 ms, or replaces one that is still playing, does
// not ring. So a beep rings once, a tune played back to back rings once, and two beeps ring twice
// only with 300 ms of silence between them.
//
// All members are for the program thread; suspend() and resume() too, never a signal handler.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "pc/audio_out.hpp"
#include "pc/tone_synth.hpp"

namespace pc {

inline constexpr std::chrono::milliseconds kBellSilence{300};

class Speaker {
 public:
  enum class Output { kDevice, kNone };  // kNone never touches an audio device

  // kDevice opens the stream on a background thread and returns at once.
  explicit Speaker(Output output);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Starts a steady tone of kTimerClock / timerDivisor(hz) Hz at `now`; a divisor of 0 turns
  // the speaker off instead. True when the terminal bell must stand in for the tone.
  bool sound(unsigned hz, Clock::time_point now);
  void nosound(Clock::time_point now);

  // The process is about to stop / has continued: no tone sounds while we are stopped, and
  // the tone that was playing goes on afterwards.
  void suspend();
  void resume();

  bool deviceWorking() const;
  // kFailed for Output::kNone.
  AudioOut::State deviceState() const;

  // The latest sound/nosound events (at most kHistory), oldest first; sound(0) shows as 0.
  std::vector<ToneEvent> recentEvents() const;
  static constexpr std::size_t kHistory = 64;

  // When the buffer that starts the event posted at `at` was due at the device, as the audio
  // thread reckoned on rendering it; empty until then (and always without a working device).
  // Remembers the latest kHistory rendered events.
  std::optional<Clock::time_point> renderedAt(Clock::time_point at) const;

 private:
  void record(ToneEvent event);

  std::shared_ptr<ToneStream> tones_;  // only with a device
  std::optional<AudioOut> out_;
  int divisor_ = 0;
  std::optional<Clock::time_point> silentSince_;  // empty before the first tone
  std::deque<ToneEvent> history_;
  mutable std::deque<ToneStream::Rendered> rendered_;
};

}  // namespace pc
