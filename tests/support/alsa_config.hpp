#pragma once
// An ALSA configuration of a test's own, in a file in the test's temporary directory that goes
// with the object.

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

class AlsaConfig {
 public:
  explicit AlsaConfig(const std::string& text) {
    std::string name = (std::filesystem::temp_directory_path() / "varmotis-alsa-XXXXXX").string();
    int fd = mkstemp(name.data());
    if (fd < 0) return;
    bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (whole) {
      path_ = name;
    } else {
      unlink(name.c_str());
    }
  }
  ~AlsaConfig() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  AlsaConfig(const AlsaConfig&) = delete;
  AlsaConfig& operator=(const AlsaConfig&) = delete;
  // Empty when the file could not be written.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testsupport
