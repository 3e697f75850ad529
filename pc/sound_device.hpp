#pragma once
// What the speaker's audio thread plays a cue on: ALSA's PCM (a card, or a sound server through
// its ALSA plugin) or a sound server's own stream. Mono 16-bit at kSampleRate, and never
// blocking: a hung server holds up a call no longer than its own bound.

#include <cstdint>
#include <span>

namespace pc {

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;

  // Ready to play from its first sample: set up the first time, made ready again after a
  // rest. False when it cannot play (its server gone meanwhile).
  virtual bool begin() = 0;
  // Frames it has room for now; -EPIPE once it has run dry, another negative errno when it
  // cannot go on.
  virtual long room() = 0;
  // Frames it was given and has not played yet, where it can tell, as the device last told
  // it: what judges whether it plays.
  virtual bool unplayed(long& frames) = 0;
  // The same, as near as can be guessed for this moment: where a cue stopped goes on from.
  virtual bool unplayedNow(long& frames) { return unplayed(frames); }
  // Frames taken of `samples` (the first ones given start the stream), -EAGAIN when none
  // fit, -EPIPE when it ran dry, another negative errno when it cannot go on.
  virtual long write(std::span<const std::int16_t> samples) = 0;
  // After running dry inside a cue: ready to take samples again.
  virtual bool recover() = 0;
  // After a cue: true when it may stay as it is until the next one, costing nothing at rest.
  virtual bool rest() = 0;

  // The most it holds.
  virtual long bufferFrames() const = 0;
  // Opening it connects to a sound server: worth opening ahead for the next cue.
  virtual bool server() const = 0;
  // It keeps its stream between cues (rest() leaves it out of the server's work), so it is
  // made ready at start-up, not only connected.
  virtual bool keepsStream() const = 0;
};

}  // namespace pc
