#pragma once
// The sound servers the speaker is heard through, each a server of the test's own (or the
// benchmark's): the one list of them, for the tests that run on each and the heard benchmark.

#include <memory>
#include <string_view>

#include "support/pipewire_server.hpp"
#include "support/pulse_server.hpp"

namespace testsupport {

struct SoundServerKind {
  const char* name;
  bool pipewire;
  PipeWireServer::Path path;  // for PipeWire: how ALSA's device reaches it
};

inline constexpr SoundServerKind kSoundServers[] = {
    // PulseAudio, through ALSA's pulse plugin (played to directly).
    {"pulseaudio", false, {}},
    // PipeWire with wireplumber, through the pulse plugin and pipewire-pulse.
    {"pipewire_pulse", true, PipeWireServer::Path::kPulse},
    // The same PipeWire through its own ALSA plugin (installed, or unpacked under
    // $VARMOTIS_PIPEWIRE_ALSA).
    {"pipewire_alsa", true, PipeWireServer::Path::kAlsa},
};

// A server of that kind, started; its failure() says why where it does not run.
inline std::unique_ptr<SoundServer> startSoundServer(const SoundServerKind& kind) {
  if (kind.pipewire) return std::make_unique<PipeWireServer>(kind.path);
  return std::make_unique<PulseServer>();
}

}  // namespace testsupport
