#pragma once
// The emulated PC: one object that owns the screen, the terminal, the keyboard,
// standard input, the timer and the speaker. The console services forward onto it.
//
// Every wait (a delay, a key, a line, a stream read) goes through one loop that
// first paints what changed, then sleeps in poll() on the terminal, the signal
// pipe and, when asked, standard input.

#include <chrono>
#include <optional>
#include <string>

#include "pc/input_buffer.hpp"
#include "pc/keys.hpp"
#include "pc/line_editor.hpp"
#include "pc/painter.hpp"
#include "pc/signals.hpp"
#include "pc/speaker.hpp"
#include "pc/terminal.hpp"
#include "pc/video.hpp"

namespace pc {

struct MachineOptions {
  bool terminal = true;  // use /dev/tty when there is one; false: the screen lives in memory only
  int stdinFd = 0;       // -1: no standard input at all
  Speaker::Output audio = Speaker::Output::kDevice;
  bool virtualClock = false;  // waits end at once and move the clock on (in-memory tests)
};

class Machine {
 public:
  static Machine& get();  // the one machine, booted with the defaults on first use
  static Machine& boot(const MachineOptions& options);  // a fresh one in its place

  explicit Machine(const MachineOptions& options);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Video& screen();  // the first use sets the terminal up
  const Video& video() const { return video_; }
  void delay(Clock::duration d);
  int getKey();  // next PC key code; -1 once no key can come any more
  InputBuffer& standardInput() { return stdin_; }
  void sound(unsigned hz);
  void nosound();
  int run(const char* program);

  // Machine time: stands still while the process is stopped, so that a slide or a
  // tone goes on where it was.
  Clock::time_point now() const;
  TypeAhead& typeAhead() { return keys_; }
  const Speaker& speaker() {
    screen();
    return *speaker_;
  }

 private:
  void startSession();
  void pump(std::optional<Clock::time_point> deadline, bool want_stdin);
  void paint();
  void send(const std::string& bytes);
  void checkSize();
  void readTerminal();
  void handleSignals();
  void suspend();
  void resumed();
  [[noreturn]] void dieBy(int sig);
  bool refill(std::string& append);
  bool refillLine(std::string& append);
  bool refillStream(std::string& append);

  MachineOptions options_;
  Video video_;
  Painter painter_;
  TypeAhead keys_;
  KeyDecoder decoder_;
  LineEditor editor_;
  InputBuffer stdin_;
  std::optional<Speaker> speaker_;  // from the first use of the screen on
  std::optional<Terminal> term_;
  std::optional<SignalEvents> signals_;
  std::string out_;
  bool session_started_ = false;
  bool tty_gone_ = false;
  bool too_small_ = false;
  bool stdin_ready_ = false;
  bool just_resumed_ = false;
  int visible_rows_ = kRows;
  int stdin_fd_ = 0;
  std::optional<bool> line_input_;  // standard input is the terminal: typed lines
  Clock::time_point escape_deadline_{};
  Clock::time_point virtual_now_{};
  Clock::duration stopped_total_{};
  std::optional<Clock::time_point> stopped_at_;
};

}  // namespace pc
