#pragma once
// ALSA's configuration, its hooks and the libraries its default device brings in (libpulse among
// them) are the user's, and loading them can go wrong in ways no caller can catch: a library the
// dynamic loader rejects ends the process with the loader's assertion (status 127, the terminal
// left set up), a configuration that never ends (/dev/zero in its place) spins and grows without
// bound, one that never comes (a FIFO) hangs. So a child process tries them first, before the
// speaker's own thread loads anything: it loads the configuration and opens the device, saying
// how far it got, and the speaker loads them only where the child came through. Where the
// configuration did not load within kTimeLimit and kMemoryLimit, or loading or opening killed
// the child, the device is given up for the rest of the run: the bell stands in for every cue.
// An open that merely waits for a server (a hung one) is no reason: the configuration loaded.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "pc/clock.hpp"

namespace pc {

class SoundProbe {
 public:
  // Starts the child for ALSA's device `device` and returns at once. Made before any thread
  // that could hold a lock the child would need.
  explicit SoundProbe(const std::string& device);
  // A child still running is killed; either way it is reaped.
  ~SoundProbe();
  SoundProbe(const SoundProbe&) = delete;
  SoundProbe& operator=(const SoundProbe&) = delete;

  // Waits until the child has come through, or has died, or a bound has run out (counted from
  // its start): true when the device may be loaded in this process. Known once, then kept.
  bool safe();

  static constexpr std::chrono::milliseconds kTimeLimit{1000};
  static constexpr long kMemoryLimitKb = 64 * 1024;  // its growth, over what it started with

 private:
  void end();

  pid_t child_ = -1;
  int answer_ = -1;  // what the child says, one byte a step
  Clock::time_point started_;
  std::optional<bool> safe_;
};

}  // namespace pc
