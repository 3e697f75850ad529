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
//
// How each cue fares is one verdict, which the program thread and the audio thread change
// only from what they saw it be: a cue taken by the device is heard, one given up for the bell
// (by either side: it never started, it stalled, the device failed) is failed, and a failed
// cue is withdrawn from the device, never to be heard after its time.

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "pc/clock.hpp"
#include "pc/sound/tone_synth.hpp"

namespace pc {

inline constexpr unsigned kSampleRate = 48000;  // mono, 16 bits
// What the server is asked to take at a time: 21.3 ms, a sound server's usual cycle (PipeWire's
// default quantum), so the stream never drives a server's graph to a shorter one.
inline constexpr unsigned kPeriodFrames = 1024;
// The most written ahead: the longest cue (700 ms) with room to spare.
inline constexpr unsigned kBufferFrames = 48 * kPeriodFrames;
// A cue whose stream has not started within this time, or whose device stopped taking
// samples for this long, cannot be played: the bell stands in. A server whose graph runs in
// longer cycles takes samples only once a cycle: the limits grow to fit (AudioOut::startLimit,
// stallLimit), up to the longest cycle a graph runs in, PipeWire's largest quantum.
inline constexpr std::chrono::milliseconds kStartLimit{120};
inline constexpr std::chrono::milliseconds kStallLimit{100};
inline constexpr unsigned kLongestCycleFrames = 8192;

class AudioOut {
 public:
  enum class Cue {
    kPending,  // the device has taken none of it yet
    kHeard,    // the device takes its samples
    kPlayed,
    kFailed,  // given up: the bell stands in, and nothing more of it is heard
  };

  // Returns at once; the device is tried (sound_probe.hpp) and opened in the background, so
  // that what it needs is loaded and it is ready before the first cue.
  explicit AudioOut(std::string device = "default");
  // Waits for the thread briefly (kExitWait): a thread held up by a hung server is let go,
  // and cleans up after itself should it ever return.
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Program thread. Cues are numbered from 1 and come in order; each event belongs to one, in
  // time order, and a later cue's first event ends every earlier cue.
  void event(int cue, ToneEvent event);
  // The speaker stays as it is until at least `until` (a delay while a tone sounds).
  void hold(int cue, MachineTime until);
  // No more of the cue is coming ahead of time: once the speaker is off, it ends there.
  void endCue(int cue);

  // Cue `cue`'s verdict, as it stands.
  Cue cue(int cue) const noexcept;
  // Gives cue `cue` up for the bell if its verdict is still `from`: kPending (it has not
  // started in time) or kHeard (it stalled). True when it is failed now.
  bool giveUp(int cue, Cue from) noexcept;
  // When the device last took samples, or had nothing left to take (real time).
  Clock::time_point progressAt() const noexcept;
  // How long a cue may wait for its device's first take, and a device may go between takes,
  // before the cue is seen not to play: kStartLimit and kStallLimit, or longer where the
  // device's server runs in longer cycles.
  Clock::duration startLimit() const noexcept;
  Clock::duration stallLimit() const noexcept;
  // Becomes readable when the audio thread has failed a cue, for the program thread's wait;
  // takeFailures() empties it.
  int failureFd() const noexcept;
  void takeFailures() noexcept;
  // The device is given up for the rest of the run (sound_probe.hpp), or there is no thread:
  // every cue fails at its start.
  bool givenUp() const noexcept;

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
  int begun_ = 0;  // the latest cue posted
};

}  // namespace pc
