#pragma once
// The sound device: ALSA's "default" PCM (a card, or PulseAudio or PipeWire through their
// ALSA plugins; the pulse plugin's server is played to directly), fed by a thread of our own.
// A cue is known as far ahead as the program has run it, so it is written ahead whole: a
// stall anywhere in the chain, ours or the server's, cannot cut it. Between cues nothing of
// ours runs and a sound server has nothing of ours to serve: a card's stream is closed once
// the cue has played; a pulse server's stream waits corked, PipeWire's plugin keeps its
// stream stopped, out of the graph's cycles, and another server's plugin stays connected
// with no stream. Nothing here writes to the terminal, and nothing fails for want of a
// device.

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "pc/sound/tone_synth.hpp"

namespace pc {

inline constexpr unsigned kSampleRate = 48000;  // mono, 16 bits
// What the server is asked to take at a time: 21.3 ms, a sound server's usual cycle (PipeWire's
// default quantum), so the stream never drives a server's graph to a shorter one.
inline constexpr unsigned kPeriodFrames = 1024;
// The most written ahead: the longest cue (700 ms) with room to spare.
inline constexpr unsigned kBufferFrames = 48 * kPeriodFrames;
// A cue whose stream has not started within this time, or whose device stopped taking
// samples for this long, cannot be played: the bell stands in.
inline constexpr std::chrono::milliseconds kStartLimit{120};
inline constexpr std::chrono::milliseconds kStallLimit{100};

class AudioOut {
 public:
  enum class Cue { kPlaying, kPlayed, kFailed };

  // Returns at once; the device is opened in the background, so that what it needs is loaded
  // and it is ready before the first cue.
  explicit AudioOut(std::string device = "default");
  // Waits for the thread briefly (kExitWait): a thread held up by a hung server is let go,
  // and cleans up after itself should it ever return.
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Program thread. Cues are numbered from 1, each event belongs to one, in time order; a
  // later cue's first event ends every earlier cue.
  void event(int cue, ToneEvent event);
  // The speaker stays as it is until at least `until` (a delay while a tone sounds).
  void hold(int cue, MachineTime until);
  // No more of the cue is coming ahead of time: once the speaker is off, it ends there.
  void endCue(int cue);
  // How cue `cue`, started at `startedAt`, fares at `now` (both on the real clock).
  Cue cue(int cue, Clock::time_point startedAt, Clock::time_point now) const noexcept;

  // From the program thread (not a signal handler) before the process stops: the stream is
  // closed, remembering what of the cue was not played yet. Waits at most kSuspendWait.
  void suspend();
  // After the process continues: the cue goes on with what was not played.
  void resume();

  static constexpr std::chrono::milliseconds kExitWait{50};
  static constexpr std::chrono::milliseconds kSuspendWait{100};

  struct Core;  // shared with the audio thread, which may outlive us

 private:
  std::shared_ptr<Core> core_;
  pthread_t thread_{};
  bool threadStarted_ = false;
};

}  // namespace pc
