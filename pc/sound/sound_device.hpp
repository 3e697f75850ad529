#pragma once
// What the speaker's audio thread plays a cue on: ALSA's PCM (a card, or a sound server through
// its ALSA plugin) or a pulse server's own stream. Mono 16-bit at kSampleRate, and never
// blocking: a hung server holds up a call no longer than its own bound. One type over the two
// kinds, without virtual calls: under the sanitizers the first virtual call at a place needs a
// descriptor of their own, which a process at its descriptor limit does not have.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "pc/sound/alsa_pcm.hpp"
#include "pc/sound/pulse_library.hpp"
#include "pc/sound/pulse_stream.hpp"

namespace pc {

class SoundDevice {
  // Calls `call` on the device, whichever kind it is.
  template <typename Call>
  decltype(auto) on(Call call) {
    return std::visit([&](auto& device) { return call(*device); }, device_);
  }
  template <typename Call>
  decltype(auto) on(Call call) const {
    return std::visit([&](const auto& device) { return call(*device); }, device_);
  }

 public:
  explicit SoundDevice(std::unique_ptr<AlsaPcm> pcm) : device_(std::move(pcm)) {}
  explicit SoundDevice(std::unique_ptr<PulseStream> stream) : device_(std::move(stream)) {}

  // ALSA's device `name` opened; none when it cannot be. Where it is the pulse plugin, its
  // server is played to directly (the plugin's own stream cannot wait between cues without
  // asking the server for its timing all the while), through `pulse`, loaded here the first
  // time; where that server cannot be reached, the device the plugin names as its fallback is
  // opened instead, as the plugin itself does. Without libpulse, which the plugin needs itself,
  // the plugin is left to try. Not for two threads at once: ALSA's configuration is not.
  static std::unique_ptr<SoundDevice> open(const std::string& name, PulseLibrary& pulse);

  // Ready to play from its first sample: set up the first time, made ready again after a
  // rest. False when it cannot play (its server gone meanwhile).
  bool begin() {
    return on([](auto& d) { return d.begin(); });
  }
  // Frames it has room for now; -EPIPE once it has run dry, another negative errno when it
  // cannot go on.
  long room() {
    return on([](auto& d) { return d.room(); });
  }
  // Frames it was given that its server (or the card) has not taken yet, as it last told:
  // whether it takes samples at all.
  bool held(long& frames) {
    return on([&](auto& d) { return d.held(frames); });
  }
  // Frames it was given and has not played yet, the sink's own latency included, where it can
  // tell: whether a cue has played out.
  bool unplayed(long& frames) {
    return on([&](auto& d) { return d.unplayed(frames); });
  }
  // Stops taking samples, and says exactly how many of those given it had not taken: where a
  // cue cut by a stop goes on from. What was taken plays out. Waits briefly for the server.
  bool stop(long& held) {
    return on([&](auto& d) { return d.stop(held); });
  }
  // Takes back what it holds and has not played: a cue given up must not be heard after its
  // time (a server that hung and goes on would play it then).
  void withdraw() {
    on([](auto& d) { d.withdraw(); });
  }
  // Frames taken of `samples` (the first ones given start the stream), -EAGAIN when none
  // fit, -EPIPE when it ran dry, another negative errno when it cannot go on.
  long write(std::span<const std::int16_t> samples) {
    return on([&](auto& d) { return d.write(samples); });
  }
  // After running dry inside a cue: ready to take samples again.
  bool recover() {
    return on([](auto& d) { return d.recover(); });
  }
  // After a cue: true when it may stay as it is until the next one, costing nothing at rest.
  bool rest() {
    return on([](auto& d) { return d.rest(); });
  }
  // Its server has answered since it was given the cue: it is there, and not hung.
  bool answered() const {
    return on([](const auto& d) { return d.answered(); });
  }
  // The most it holds.
  long bufferFrames() const {
    return on([](const auto& d) { return d.bufferFrames(); });
  }
  // Opening it connects to a sound server: worth opening ahead for the next cue.
  bool server() const {
    return on([](const auto& d) { return d.server(); });
  }
  // It keeps its stream between cues (rest() leaves it out of the server's work), so it is
  // made ready at start-up, not only connected.
  bool keepsStream() const {
    return on([](const auto& d) { return d.keepsStream(); });
  }

 private:
  std::variant<std::unique_ptr<AlsaPcm>, std::unique_ptr<PulseStream>> device_;
};

}  // namespace pc
