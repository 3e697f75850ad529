#pragma once
// The emulated PC: one object that owns the screen, the keyboard, standard input, the
// timer and the speaker, and the terminal session they are shown and typed on. The
// console services call onto it. It is the wait loop and the devices; what the process
// needs first is process_setup.hpp's, what the terminal can do terminal_caps.hpp's.
//
// Every wait (a delay, a key, a line, a stream read) first paints what changed, once,
// then goes round one loop that sleeps in ppoll() on the terminal and, when asked,
// standard input, with the caught signals let through. A delay sleeps to just before
// its end and spins the rest, without painting again.

#include <optional>
#include <string>

#include "pc/clock.hpp"
#include "pc/display/notice.hpp"
#include "pc/display/video.hpp"
#include "pc/keyboard/input_buffer.hpp"
#include "pc/keyboard/keys.hpp"
#include "pc/keyboard/line_editor.hpp"
#include "pc/paint/painter.hpp"
#include "pc/sound/speaker.hpp"
#include "pc/terminal/terminal_session.hpp"

namespace pc {

struct MachineOptions {
  bool terminal = true;  // use /dev/tty when there is one; false: the screen lives in memory only
  int stdinFd = 0;       // -1: no standard input at all
  Speaker::Output audio = Speaker::Output::kDevice;
  bool virtualClock = false;  // waits end at once and move the clock on (in-memory tests)
  Notices notices{};          // shown in place of the screen; none: a blank terminal
  SpeakerObserver* speakerObserver = nullptr;  // sees what the speaker does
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

  // Video memory: writing it shows nothing until the next wait paints it.
  Video& video() { return video_; }
  const Video& video() const { return video_; }
  void delay(Clock::duration d);
  int getKey();  // next PC key code; -1 once no key can come any more
  InputBuffer& standardInput() { return stdin_; }
  void sound(unsigned hz);
  void nosound();
  int run(const char* command);  // the PC's command interpreter: runs no host file

  // Machine time: stands still while the process is stopped, so that a slide or a
  // tone goes on where it was. Inside a cue it stands at the cue's time, ahead of the
  // clock (see delay).
  Clock::time_point now() const;

 private:
  // The program's first use of the devices: the terminal session starts, the speaker
  // opens. Each public call that reaches a device begins with it.
  void begin();
  void waitOnce(std::optional<Clock::time_point> deadline, bool wantStdin);
  void paint();
  void showWhatIsHeld();
  void showView();
  void paintNotice(NoticeWordings wordings);
  int nextKey();
  void readTerminal();
  void knowTerminal();
  Clock::time_point clockNow() const;  // machine time as the clock has it
  // Waits until the clock has reached a cue that ran ahead. Every wait but a tone's delay
  // begins with it, and ends the cue. Every wait looks at the cue's device meanwhile and after,
  // until it has played the cue, and rings the bell should it not.
  void catchUp(bool endsCue = true);
  void ringBell();
  void handleSignals();
  void suspend();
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
  bool stdinClosed_;                // the process started with no standard input
  TerminalSession session_;         // opened at once: its modes as found at the start
  std::optional<Speaker> speaker_;  // from the program's first use of the devices on
  std::string out_;
  bool begun_ = false;
  bool waitBroken_ = false;  // ppoll cannot work: input has ended, delays only sleep
  bool stdinReady_ = false;
  bool scanCodeNext_ = false;  // the last key given was the 0 of an extended key
  int stdinFd_ = 0;
  std::optional<bool> lineInput_;  // standard input is the terminal: typed lines
  Clock::time_point escapeDeadline_{};
  Clock::time_point virtualNow_{};
  std::optional<Clock::time_point> aheadUntil_;  // inside a cue: its time, machine time
  Clock::duration stoppedTotal_{};
};

}  // namespace pc
