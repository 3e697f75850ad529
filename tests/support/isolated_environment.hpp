#pragma once
// A test or benchmark process kept off the user's machine: a private home, runtime,
// configuration and temporary directory inside the build tree (where the build tree cannot
// be written, inside TMPDIR), and ALSA's default device a sound card that is not there, so that
// nothing run from a test reaches the user's sound device or server or leaves a file in
// $HOME or /tmp. The variables are set for the process and what it starts; the directory
// goes on destruction.

#include <string>
#include <vector>

namespace testsupport {

class IsolatedEnvironment {
 public:
  IsolatedEnvironment();
  ~IsolatedEnvironment();
  IsolatedEnvironment(const IsolatedEnvironment&) = delete;
  IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// "NAME=value" of each variable the isolation sets, as this process has it now: for a
// program started with an environment of its own.
std::vector<std::string> isolatedVariables();

}  // namespace testsupport
