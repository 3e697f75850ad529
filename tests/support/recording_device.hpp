#pragma once
// An ALSA device of a test's own that records what it is given: ALSA's null device (which takes
// every sample at once) behind ALSA's file plugin, each stream, from one set-up of the device to
// its close, into a file of its own in a temporary directory that goes with the object. The
// configuration names it `name`, "default" unless told.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class RecordingDevice {
 public:
  // `extra`: more of the configuration, after the device's own definition.
  explicit RecordingDevice(const std::string& name = "default", const std::string& extra = "");
  ~RecordingDevice();
  RecordingDevice(const RecordingDevice&) = delete;
  RecordingDevice& operator=(const RecordingDevice&) = delete;

  // The configuration, for ALSA_CONFIG_PATH; empty when it could not be written.
  const std::string& config() const { return config_; }
  // Each stream's samples (mono, 16 bits), in the order the streams were set up.
  std::vector<std::vector<std::int16_t>> streams() const;
  // Whether this process holds a stream's file open now: the device is open and set up.
  bool streamOpen() const;

 private:
  std::string dir_;
  std::string config_;
};

}  // namespace testsupport
