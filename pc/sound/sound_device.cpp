#include "pc/sound/sound_device.hpp"

#include "pc/sound/pulse_target.hpp"

namespace pc {

namespace {

// A fallback that names a pulse device with a fallback of its own is followed this far.
constexpr int kFallbacks = 4;

}  // namespace

std::unique_ptr<SoundDevice> SoundDevice::open(const std::string& name, PulseLibrary& pulse) {
  std::string device = name;
  for (int fallbacks = 0; fallbacks <= kFallbacks; ++fallbacks) {
    std::optional<PulseTarget> target = pulseTargetOf(device);
    if (!target || !pulse.load()) {
      auto pcm = std::make_unique<AlsaPcm>(device);
      if (!*pcm) return nullptr;
      return std::make_unique<SoundDevice>(std::move(pcm));
    }
    auto stream = std::make_unique<PulseStream>(pulse, *target);
    if (*stream) return std::make_unique<SoundDevice>(std::move(stream));
    if (target->fallback.empty()) return nullptr;
    device = target->fallback;
  }
  return nullptr;
}

}  // namespace pc
