/*
 * Captures what a program plays through ALSA without a sound card. The constructor writes a
 * configuration in which the named device is a file plugin over the null device, so sound lands as
 * raw data in a private directory. streams() reads those files back as 16-bit samples, and
 * streamOpen() tells whether this process holds one of them open.
 */
#include "support/recording_device.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The configuration, the search for files and the descriptor check all rely on this one name.
constexpr const char* kStream = "stream";

// The file plugin names a stream's file "stream", and when that exists "stream.0001" and up.
int streamNumber(const fs::path& file) {
  std::string name = file.filename().string();
  if (name == kStream) return 0;
  // Skips "stream" and the dot, 7 characters: "stream.0012" gives 12.
  return std::atoi(name.c_str() + std::string(kStream).size() + 1);
}

}  // namespace

RecordingDevice::RecordingDevice(const std::string& name, const std::string& extra) {
  std::string pattern = (fs::temp_directory_path() / "varmotis-recording-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return;
  dir_ = pattern;
  std::string path = dir_ + "/alsa.conf";
  std::ofstream out(path);
  // The "!" replaces an existing definition of the device instead of merging with it.
  out << "pcm.!" << name << " { type file slave.pcm { type null } file \"" << dir_ << "/" << kStream
      << "\" format raw truncate false }\n"
      << extra;
  // config_ is set only once the text has been written out, so a failed write leaves it unset.
  if (out.flush()) config_ = path;
}

RecordingDevice::~RecordingDevice() {
  if (dir_.empty()) return;
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::vector<std::vector<std::int16_t>> RecordingDevice::streams() const {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir_, ec)) {
    // The prefix keeps alsa.conf, in the same directory, out of the list.
    if (entry.path().filename().string().starts_with(kStream)) files.push_back(entry.path());
  }
  // Directory order is unspecified, and sorting by name would put "stream.10000" before
  // "stream.9999".
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return streamNumber(a) < streamNumber(b); });
  std::vector<std::vector<std::int16_t>> streams;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An odd last byte is dropped: 7 bytes give 3 samples.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                             (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    }
    streams.push_back(std::move(samples));
  }
  return streams;
}

bool RecordingDevice::streamOpen() const {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    fs::path target = fs::read_symlink(fd.path(), linkError);
    // A descriptor can vanish between the listing and the readlink; it is then passed over.
    if (!linkError && target.parent_path() == dir_ &&
        target.filename().string().starts_with(kStream)) {
      return true;
    }
  }
  return false;
}

}  // namespace testsupport
