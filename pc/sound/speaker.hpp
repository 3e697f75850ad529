#pragma once
// The PC speaker: sound/nosound as timed tone events, played through the sound device, with
// the terminal bell standing in for a cue that cannot be played.
//
// A cue is what the program sounds from a tone until it next waits for anything but the
// delays of its tones (the machine says so with endCue()): a beep, or the five tones of a
// tune. Bell rule: each cue that cannot be played rings the bell once: at its first tone
// without a device; with one, as soon as the device is found not to play it (it does not
// start within kStartLimit, stops taking samples for kStallLimit, or fails). However close
// two cues come, each rings for itself.
//
// All members are for the program thread; suspend() and resume() too, never a signal handler.

#include <chrono>
#include <optional>

#include "pc/clock.hpp"
#include "pc/cue_clock.hpp"
#include "pc/sound/audio_out.hpp"
#include "pc/sound/tone_synth.hpp"

namespace pc {

class Speaker {
 public:
  enum class Output { kDevice, kNone };  // kNone never touches an audio device

  // kDevice starts the audio thread and returns at once. Times are read from `clock`.
  Speaker(Output output, const CueClock& clock);
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Starts a steady tone of kTimerClock / timerDivisor(hz) Hz at `at`; a divisor of 0 turns
  // the speaker off instead. True when the terminal bell must stand in now.
  bool sound(unsigned hz, MachineTime at);
  void nosound(MachineTime at);
  bool on() const { return divisor_ != 0; }
  // A delay while the tone sounds: it lasts until at least `until`.
  void hold(MachineTime until);
  // The cue is over as far as the program goes: the next tone after silence starts a new one.
  void endCue();

  // While a cue may still need the bell: when to look again, and the look itself, true when
  // the bell must stand in now.
  std::optional<MachineTime> nextCheck() const;
  bool check();

  // The process is about to stop / has continued: no tone sounds while we are stopped, and
  // the cue goes on afterwards with what was not played.
  void suspend();
  void resume();

 private:
  bool ring();

  const CueClock& clock_;
  std::optional<AudioOut> out_;
  int divisor_ = 0;
  int cue_ = 0;               // the latest cue, from 1
  bool inCue_ = false;        // its events are still coming
  bool resolved_ = true;      // played, or the bell has rung for it
  MachineTime cueStarted_{};  // as the clock showed it when the cue began
};

// The sound system needs descriptors of its own, and fails hard without them: with fewer
// than this many to spare when the PC starts, it runs without sound.
inline constexpr int kSoundDescriptors = 8;
// `wanted`, or kNone where the process cannot spare the descriptors.
Speaker::Output soundOutput(Speaker::Output wanted);

}  // namespace pc
