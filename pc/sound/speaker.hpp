#pragma once
// The PC speaker: sound/nosound as timed tone events, played through the sound device, with
// the terminal bell standing in for a cue that cannot be played.
//
// A cue is what the program sounds from a tone after silence until it does anything else: its
// delays and tones follow each other, and it ends where the program waits for anything but a
// delay of its tones (endCue()) or, with the speaker off, uses another device (separate()):
// a beep, or the five tones of a tune. Bell rule: each cue that cannot be heard rings the bell
// once, at its own time: at its start where it is known before that nothing can play it (no
// device, or one given up), else the moment the device is seen not to play it (it fails, does
// not start within kStartLimit, or stops taking samples for kStallLimit). However close the
// cues follow each other, each rings for itself, and a cue the bell stood in for is never
// heard after its time.
//
// All members are for the program thread; suspend() and resume() too, never a signal handler.

#include <chrono>
#include <optional>
#include <vector>

#include "pc/clock.hpp"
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
  // the speaker off instead.
  void sound(unsigned hz, MachineTime at);
  void nosound(MachineTime at);
  bool on() const { return divisor_ != 0; }
  // A delay while the tone sounds: it lasts until at least `until`.
  void hold(MachineTime until);
  // The program waits for something else: the cue is over, as far as the program goes.
  void endCue();
  // The program used another device while the speaker was off: the next tone starts a new cue,
  // which may still follow this one on the device without a gap.
  void separate();

  // While a cue may still need the bell: the next moment to look (machine time), and a
  // descriptor that becomes readable when the device has given a cue up (-1: none). The look
  // itself: how many bells must ring now, one for each cue whose time it is.
  std::optional<MachineTime> nextCheck() const;
  int wakeFd() const;
  int check();

  // The process is about to stop / has continued: no tone sounds while we are stopped, and
  // the cue goes on afterwards with what was not played.
  void suspend();
  void resume();

 private:
  // A cue whose fate is not known yet.
  struct Waiting {
    int cue;
    MachineTime start;
    bool unplayable;  // nothing could play it: it rings at its start
  };
  // When `w` is to be looked at again.
  MachineTime dueOf(const Waiting& w) const;

  const CueClock& clock_;
  std::optional<AudioOut> out_;
  int divisor_ = 0;
  int cue_ = 0;            // the latest cue, from 1
  bool inCue_ = false;     // its events are still coming
  bool toDevice_ = false;  // it is given to the device
  bool endSent_ = false;   // the device knows it has ended
  std::vector<Waiting> waiting_;
};

// The sound system needs descriptors of its own, and fails hard without them: with fewer
// than this many to spare when the PC starts, it runs without sound.
inline constexpr int kSoundDescriptors = 8;
// `wanted`, or kNone where the process cannot spare the descriptors.
Speaker::Output soundOutput(Speaker::Output wanted);

}  // namespace pc
