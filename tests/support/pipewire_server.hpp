#pragma once
// A PipeWire of our own, as a desktop runs it: pipewire, its session manager wireplumber and
// pipewire-pulse, on a private runtime directory, with a null sink "varmotis" at 48 kHz. A
// client reaches it through the PulseAudio protocol (ALSA's pulse plugin) or, where the
// pipewire-alsa plugin is found, through ALSA directly. The daemons' log (warnings and
// notes) is kept, to tell when the graph changed its cycle.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/pulse_server.hpp"

namespace testsupport {

class PipeWireServer : public SoundServer {
 public:
  enum class Path { kPulse, kAlsa };

  explicit PipeWireServer(Path path = Path::kPulse);
  ~PipeWireServer() override;
  PipeWireServer(const PipeWireServer&) = delete;
  PipeWireServer& operator=(const PipeWireServer&) = delete;

  const std::string& failure() const override { return failure_; }
  // With Path::kAlsa, ALSA_CONFIG_PATH names a configuration whose "default" is PipeWire.
  std::vector<std::string> env() const override;
  // pipewire, wireplumber, pipewire-pulse.
  std::vector<pid_t> pids() const override { return pids_; }
  // What the daemons have logged so far.
  std::string log() const;
  void kill() override;
  bool restart() override;
  // The graph's own cycle, 1 024 frames, which the recording then leaves alone.
  int monitorLatencyBytes() const override { return 2048; }
  // From now on the graph runs in cycles of `frames`, whatever its clients ask for, as a sink
  // with that latency makes it (pw-metadata); false when that could not be set.
  bool forceQuantum(int frames) const;

  // Where the pipewire-alsa plugin is: installed, or unpacked under $VARMOTIS_PIPEWIRE_ALSA
  // (a package's files, as `dpkg-deb -x` lays them out). Empty when neither.
  static std::string alsaPlugin();

 private:
  std::vector<std::string> daemonEnv() const;
  void start();
  Path path_;
  std::string dir_;
  std::vector<pid_t> pids_;
  pid_t bus_ = -1;
  std::string failure_;
};

}  // namespace testsupport
