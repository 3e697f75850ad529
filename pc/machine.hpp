#pragma once
// The emulated PC: one object that owns the screen, the keyboard, standard input, the
// timer and the speaker, and the terminal session they are shown and typed on. The
// console services call onto it. It is the wait loop and the devices. Made, it sets up the
// process (process_setup.hpp), then opens the terminal session, then reads what the terminal
// can do (terminal_caps.hpp).
//
// Every wait (a delay, a key, a line, a stream read) first paints what changed, once,
// then goes round one loop that sleeps in ppoll() on the terminal, when asked standard input,
// and while a cue may need the bell the speaker's word that a device gave one up, with the
// caught signals let through; real time comes from the time source the machine is given
// (clock.hpp). A delay sleeps to just before its end and spins the rest, without
// painting again.

#include <optional>
#include <string>

#include "pc/clock.hpp"
#include "pc/display/notice.hpp"
#include "pc/display/video.hpp"
#include "pc/keyboard/input_buffer.hpp"
#include "pc/keyboard/keys.hpp"
#include "pc/keyboard/line_editor.hpp"
#include "pc/keyboard/stdin_reader.hpp"
#include "pc/paint/painter.hpp"
#include "pc/process/process_setup.hpp"
#include "pc/sound/speaker.hpp"
#include "pc/terminal/terminal_session.hpp"

namespace pc {

struct MachineOptions {
  bool terminal = true;  // use /dev/tty when there is one; false: the screen lives in memory only
  int stdinFd = 0;       // -1: no standard input at all
  Speaker::Output audio = Speaker::Output::kDevice;
  Notices notices{};                 // shown in place of the screen; none: a blank terminal
  const TimeSource* time = nullptr;  // where real time comes from; none: the kernel's clock
};

class Machine {
 public:
  // The one machine: the one alive, else one made with `options` now.
  static Machine& get(const MachineOptions& options = {});

  // Becomes the one machine, until it ends or a later one is made.
  explicit Machine(const MachineOptions& options);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Video memory: writing it shows nothing until the next wait paints it. Using the screen
  // (or standard input) while the speaker is off ends a cue (Speaker::separate).
  Video& video() {
    usesDevice();
    return video_;
  }
  void delay(MachineClock::duration d);
  int getKey();  // next PC key code; -1 once no key can come any more
  InputBuffer& standardInput() {
    usesDevice();
    return stdin_;
  }
  void sound(unsigned hz);
  void nosound();
  int run(const char* command);  // the PC's command interpreter: runs no host file

  // Machine time (clock.hpp): stands still while the process is stopped; inside a cue it
  // stands at the cue's time, ahead of the clock (see delay).
  MachineTime now() const { return cue_.now(); }

 private:
  // The program's first use of the devices: the terminal session starts, the speaker
  // opens. Each public call that reaches a device begins with it.
  void begin();
  // One pass of the wait loop, ending by `deadline` (real time) at the latest.
  void waitOnce(std::optional<Clock::time_point> deadline, bool wantStdin);
  void paint();
  void showWhatIsHeld();
  void showView();
  void paintNotice(NoticeWordings wordings);
  int nextKey();
  void readTerminal();
  void knowTerminal();
  // Waits until the clock has reached a cue that ran ahead. Every wait but a tone's delay
  // begins with it, and ends the cue. Every wait looks at the cues meanwhile and after, until
  // each has played or rung the bell at its own time.
  void catchUp(bool endsCue = true);
  // The program uses the screen or standard input: with the speaker off, that ends a cue.
  void usesDevice() {
    if (speaker_) speaker_->separate();
  }
  // The bell alone, once for each cue that needs it now.
  void ringBells(int count);
  void handleSignals();
  void suspend();
  [[noreturn]] void dieBy(int sig);
  bool refill(std::string& append);
  bool refillLine(std::string& append);
  bool refillStream(std::string& append);

  // In the order they are made: the process set up, then the terminal session (its modes as
  // found at the start), then what the terminal can do, for the painter.
  MachineOptions options_;
  TimeSource time_;
  ProcessSetUp setUp_;
  TerminalSession session_;
  Painter painter_;
  Video video_;
  TypeAhead keys_;
  KeyDecoder decoder_;
  LineEditor editor_;
  InputBuffer stdin_;
  StdinReader stdinReader_;
  CueClock cue_;
  Speaker::Output audio_;
  std::optional<Speaker> speaker_;  // from the program's first use of the devices on
  std::string out_;
  bool begun_ = false;
  bool waitBroken_ = false;        // ppoll cannot work: input has ended, delays only sleep
  bool scanCodeNext_ = false;      // the last key given was the 0 of an extended key
  std::optional<bool> lineInput_;  // standard input is the terminal: typed lines
  Clock::time_point escapeDeadline_{};
};

}  // namespace pc
