/*
 * Moves the process into a directory tree of its own by creating it and then pointing environment
 * variables there. The constructor overwrites the variables in `kSet` and removes those in
 * `kUnset`; the destructor deletes the tree. `isolatedVariables` reads the first group back for
 * programs that are given an explicit environment.
 */
#include "support/isolated_environment.hpp"

#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// What the isolation sets: where programs keep their files, and the sound libraries'
// configuration and runtime places.
constexpr std::array kSet = {"HOME",
                             "TMPDIR",
                             "XDG_RUNTIME_DIR",
                             "XDG_CONFIG_HOME",
                             "XDG_CACHE_HOME",
                             "XDG_STATE_HOME",
                             "XDG_DATA_HOME",
                             "PULSE_RUNTIME_PATH",
                             "PULSE_STATE_PATH",
                             "ALSA_CONFIG_PATH"};
// What would lead a sound library to the user's own server.
constexpr std::array kUnset = {"PULSE_SERVER",
                               "PULSE_SINK",
                               "PULSE_SOURCE",
                               "PIPEWIRE_REMOTE",
                               "PIPEWIRE_RUNTIME_DIR",
                               "JACK_DEFAULT_SERVER",
                               "DBUS_SESSION_BUS_ADDRESS",
                               "DISPLAY"};

// The build tree is tried first, then the temporary directory. An error from `create_directories`
// can be ignored because `mkdtemp` then fails and leads to the fallback. `mkdtemp` writes the
// final name over the X's, so `pattern` is the path to return.
std::string makeDirectory() {
  std::error_code ec;
  fs::create_directories(VARMOTIS_TEST_TMP, ec);
  std::string pattern = (fs::path(VARMOTIS_TEST_TMP) / "XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) return pattern;
  pattern = (fs::temp_directory_path(ec) / "varmotis-tests-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) return pattern;
  throw std::runtime_error("no directory for the tests in " VARMOTIS_TEST_TMP " or TMPDIR");
}

}  // namespace

// The directory is made before any variable changes, so the fallback still sees the caller's own
// TMPDIR.
IsolatedEnvironment::IsolatedEnvironment() : path_(makeDirectory()) {
  const fs::path root = path_;
  const fs::path home = root / "home", run = root / "run";
  for (const fs::path& dir : {home / ".config", home / ".cache", home / ".local/state",
                              home / ".local/share", run, root / "tmp"}) {
    fs::create_directories(dir);
  }
  // This replaces the mode rather than adding to it, leaving 0700 with no access for group or
  // others.
  fs::permissions(run, fs::perms::owner_all);  // as a session's runtime directory is
  const std::pair<const char*, fs::path> values[] = {
      {"HOME", home},
      {"TMPDIR", root / "tmp"},
      {"XDG_RUNTIME_DIR", run},
      {"XDG_CONFIG_HOME", home / ".config"},
      {"XDG_CACHE_HOME", home / ".cache"},
      {"XDG_STATE_HOME", home / ".local/state"},
      {"XDG_DATA_HOME", home / ".local/share"},
      {"PULSE_RUNTIME_PATH", run / "pulse"},
      {"PULSE_STATE_PATH", home / ".config/pulse"},
      // No sound card: the bell stands in for every tone, as the tests of the screen expect.
      {"ALSA_CONFIG_PATH", fs::path(VARMOTIS_SOURCE_DIR) / "bench/no-sound-alsa.conf"},
  };
  // A variable added here must be added to `kSet` too, or `isolatedVariables` would not pass it
  // on. Only the counts are compared, not the names.
  static_assert(std::size(values) == kSet.size());
  // The final 1 makes `setenv` replace a value the user already has.
  for (const auto& [name, value] : values) ::setenv(name, value.c_str(), 1);
  for (const char* name : kUnset) ::unsetenv(name);
}

// The error code keeps a failed removal from throwing out of the destructor. The variables still
// name the removed directory, so the object must outlive whatever relies on them.
IsolatedEnvironment::~IsolatedEnvironment() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::string> isolatedVariables() {
  std::vector<std::string> variables;
  for (const char* name : kSet) {
    // A variable that is not set now is left out, not passed on as empty.
    if (const char* value = std::getenv(name)) variables.push_back(std::string(name) + "=" + value);
  }
  return variables;
}

}  // namespace testsupport
