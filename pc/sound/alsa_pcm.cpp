#include "pc/sound/alsa_pcm.hpp"

#include "pc/process/stderr_aside.hpp"
#include "pc/sound/alsa_modules.hpp"
#include "pc/sound/audio_out.hpp"

namespace pc {

AlsaPcm::AlsaPcm(const std::string& device) {
  {
    StderrAside aside;  // some plugins still talk while they open
    if (snd_pcm_open(&pcm_, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return;
    }
  }
  // Reopening for each cue then loads nothing again (and leak checks can name them).
  keepAlsaModulesLoaded();
  server_ = snd_pcm_type(pcm_) == SND_PCM_TYPE_IOPLUG;
  keepsStream_ = server_ && pluginName().starts_with("ALSA <-> PipeWire");
}

AlsaPcm::~AlsaPcm() {
  if (pcm_ != nullptr) snd_pcm_close(pcm_);
}

bool AlsaPcm::begin() {
  bool ready = configured_ ? snd_pcm_prepare(pcm_) >= 0 : setUp();
  configured_ = true;
  return ready && snd_pcm_avail_update(pcm_) >= 0;
}

long AlsaPcm::room() { return snd_pcm_avail_update(pcm_); }

bool AlsaPcm::held(long& frames) {
  snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
  if (room < 0) return false;
  frames = static_cast<long>(buffer_) - room;
  return true;
}

// The delay counts what the server's graph or the card still has to play, beyond the buffer.
bool AlsaPcm::unplayed(long& frames) {
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm_, &delay) != 0) return false;
  frames = delay;
  return true;
}

long AlsaPcm::write(std::span<const std::int16_t> samples) {
  return snd_pcm_writei(pcm_, samples.data(), samples.size());
}

bool AlsaPcm::recover() { return snd_pcm_prepare(pcm_) == 0; }

bool AlsaPcm::rest() {
  if (!configured_) return server_;
  if (!keepsStream_) return false;
  snd_pcm_start(pcm_);  // a stream never started is not stopped by a drop
  return snd_pcm_drop(pcm_) >= 0;
}

std::string AlsaPcm::pluginName() const {
  snd_output_t* out = nullptr;
  if (snd_output_buffer_open(&out) < 0) return "";
  snd_pcm_dump(pcm_, out);  // an I/O plugin's dump starts with its name
  char* text = nullptr;
  std::size_t size = snd_output_buffer_string(out, &text);
  std::string name(text, size);
  snd_output_close(out);
  return name.substr(0, name.find('\n'));
}

bool AlsaPcm::setUp() {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  snd_pcm_uframes_t period = kPeriodFrames;
  snd_pcm_uframes_t buffer = kBufferFrames;
  if (snd_pcm_hw_params_any(pcm_, hw) < 0 ||
      snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16) < 0 ||
      snd_pcm_hw_params_set_channels(pcm_, hw, 1) < 0 ||
      snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1) < 0 ||
      snd_pcm_hw_params_set_rate(pcm_, hw, kSampleRate, 0) < 0 ||
      snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr) < 0 ||
      snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer) < 0 ||
      snd_pcm_hw_params(pcm_, hw) < 0) {
    return false;
  }
  snd_pcm_hw_params_get_buffer_size(hw, &buffer_);
  snd_pcm_uframes_t periodGot = 0;
  snd_pcm_hw_params_get_period_size(hw, &periodGot, nullptr);
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  // Playback starts with the first samples written: the stream opens for a cue that is due.
  // Setting the hardware parameters has prepared the stream already; preparing it again
  // would make a sound server's plugin build its stream twice.
  return periodGot > 0 && buffer_ >= periodGot && snd_pcm_sw_params_current(pcm_, sw) >= 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm_, sw, 1) >= 0 &&
         snd_pcm_sw_params_set_avail_min(pcm_, sw, periodGot) >= 0 &&
         snd_pcm_sw_params(pcm_, sw) >= 0 &&
         (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED || snd_pcm_prepare(pcm_) >= 0);
}

}  // namespace pc
