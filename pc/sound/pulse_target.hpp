#pragma once
// Which sound server ALSA's device plays to when the device is the pulse plugin (PulseAudio,
// or PipeWire through pipewire-pulse): the speaker then talks to that server itself, so that
// its stream can wait between cues corked and asking nothing of anyone.

#include <optional>
#include <string>

namespace pc {

struct PulseTarget {
  std::string server;  // empty: the library's own choice (PULSE_SERVER, client.conf, ...)
  std::string sink;    // empty: the server's default
  // The ALSA device played instead when the server cannot be reached, as the plugin itself
  // does; empty for none (none given, or the device's own name).
  std::string fallback;
};

// Audio thread (ALSA's configuration is not for two threads at once). None when `alsaDevice`
// is defined as anything but the pulse plugin, or is not defined.
std::optional<PulseTarget> pulseTargetOf(const std::string& alsaDevice);

}  // namespace pc
