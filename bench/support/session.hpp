#pragma once
// The real program on a pseudo-terminal, as in the pty tests, with each frame's arrival timed
// and the process's CPU time and memory readable while it runs.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_process.hpp"
#include "support/vterm_screen.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testsupport::VtermScreen;

struct SessionOptions {
  std::vector<std::string> env = {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"};
  std::string binary{};  // the program by default
  // Standard input: the terminal, or kFeed, a pipe written through process().feedAll().
  testsupport::PtyOptions::Stdin stdinKind = testsupport::PtyOptions::Stdin::kPty;
};

class Session {
 public:
  using Check = std::function<bool(const VtermScreen&)>;

  explicit Session(const SessionOptions& options = {});

  // Reads the terminal until `check` holds on the screen, at once or right after a frame.
  bool waitFor(const Check& check, std::chrono::milliseconds timeout = 10s);
  bool waitFrames(std::size_t count, std::chrono::milliseconds timeout = 10s);
  // Reads until the terminal has received anything matching `done`; when, if it did.
  std::optional<Clock::time_point> waitOutput(const std::function<bool(const std::string&)>& done,
                                              std::chrono::milliseconds timeout = 10s);
  void send(std::string_view keys) { program_.send(keys); }
  // Types the keys one at a time, each once the frame echoing the one before has come.
  bool typeEchoed(std::string_view keys);
  // The exit status of a normal end; -1 otherwise.
  int exitStatus(std::chrono::milliseconds timeout = 10s);

  Clock::time_point started() const { return started_; }  // just before the fork
  testsupport::PtyProcess& process() { return program_; }
  pid_t pid() const { return program_.pid(); }
  const std::string& output() const { return program_.output(); }
  const VtermScreen& screen() const { return screen_; }
  std::size_t frames() const { return frameTimes_.size(); }
  const std::vector<Clock::time_point>& frameTimes() const { return frameTimes_; }

 private:
  bool scan(const Check* check);

  testsupport::Sandbox dir_;
  Clock::time_point started_;
  testsupport::PtyProcess program_;
  VtermScreen screen_;
  std::size_t fed_ = 0;
  std::vector<Clock::time_point> frameTimes_;
};

// Where the program stands.
bool atHeightPrompt(const VtermScreen& s);
bool atWeightPrompt(const VtermScreen& s);
bool atResult(const VtermScreen& s);
// The typing cells of the prompt box on row 12, columns from..to, are blank.
bool typingCleared(const VtermScreen& s, int from, int to);

// The fixed session up to the result screen: the intro and its key, the slide, a refused
// height of 0.59, then 1.80 and 70, each key typed after the echo of the one before.
bool toResult(Session& s);

// CPU time the process has used so far, all its threads together.
std::optional<std::chrono::nanoseconds> cpuTime(pid_t pid);
// Peak resident set (VmHWM) so far, in bytes.
std::optional<long> peakResident(pid_t pid);

// The repository's file `relative`, e.g. "tests/null-alsa.conf".
std::string sourcePath(const std::string& relative);

}  // namespace bench
