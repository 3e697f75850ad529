#include "pc/sound/pulse_target.hpp"

#include <alsa/asoundlib.h>

#include <cstring>

namespace pc {

namespace {

// A string field of a PCM definition; empty when there is none.
std::string field(snd_config_t* pcm, const char* key) {
  snd_config_t* node = nullptr;
  const char* value = nullptr;
  if (snd_config_search(pcm, key, &node) < 0 || snd_config_get_string(node, &value) < 0) return "";
  return value;
}

}  // namespace

std::optional<PulseTarget> pulseTargetOf(const std::string& alsaDevice) {
  if (snd_config_update() < 0) return std::nullopt;
  snd_config_t* pcm = nullptr;
  if (snd_config_search_definition(snd_config, "pcm", alsaDevice.c_str(), &pcm) < 0) {
    return std::nullopt;
  }
  std::optional<PulseTarget> target;
  if (field(pcm, "type") == "pulse") {
    target = PulseTarget{field(pcm, "server"), field(pcm, "device"), field(pcm, "fallback")};
    if (target->fallback == alsaDevice) target->fallback.clear();  // the plugin's own rule
  }
  snd_config_delete(pcm);
  return target;
}

}  // namespace pc
