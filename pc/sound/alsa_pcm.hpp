#pragma once
// ALSA's PCM as the speaker's device: a card, or a sound server through its ALSA plugin.
// Opened non-blocking for playback, mono 16-bit at kSampleRate, periods of kPeriodFrames.

#include <alsa/asoundlib.h>

#include <cstdint>
#include <span>
#include <string>

namespace pc {

class AlsaPcm {
 public:
  // Opens `device`; a sound server's plugin connects to its server here.
  explicit AlsaPcm(const std::string& device);
  // Closing plays nothing more and waits for nothing: a hung server cannot hold it up.
  ~AlsaPcm();
  AlsaPcm(const AlsaPcm&) = delete;
  AlsaPcm& operator=(const AlsaPcm&) = delete;

  explicit operator bool() const { return pcm_ != nullptr; }

  bool begin();
  long room();
  bool held(long& frames);
  bool unplayed(long& frames);
  // What it holds is what the hardware or the server has not taken yet.
  bool stop(long& held) { return this->held(held); }
  long write(std::span<const std::int16_t> samples);
  bool recover();
  void withdraw() { snd_pcm_drop(pcm_); }
  // A sound server's plugin, opened, is a connection that carries nothing while it has no
  // stream; PipeWire's keeps its stream, stopped: an inactive node, left out of the graph's
  // cycles until it starts again. Other plugins' stopped streams still ask their server for
  // timing, and a card stays free for others: those are closed.
  bool rest();
  bool answered() const { return false; }  // a plugin says nothing of its server
  long bufferFrames() const { return static_cast<long>(buffer_); }
  bool server() const { return server_; }
  bool keepsStream() const { return keepsStream_; }

 private:
  std::string pluginName() const;
  bool setUp();

  snd_pcm_t* pcm_ = nullptr;
  snd_pcm_uframes_t buffer_ = 0;
  bool server_ = false;
  bool keepsStream_ = false;
  bool configured_ = false;
};

}  // namespace pc
