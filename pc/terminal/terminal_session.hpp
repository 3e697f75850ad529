#pragma once
// The terminal session: everything about the terminal the PC's screen and keyboard
// live on. It owns the terminal, the signal events and the crash-restore record
// (armed by its own set-up, disarmed by its own restore), and knows the terminal's
// size and whether it is too small, cannot show UTF-8, or is gone.
//
// A session made without a terminal is the null session: it shows nothing, reads
// nothing and catches no signal, so the machine never asks whether there is one
// before using it.
//
// The terminal is opened and its modes read as the machine is made, before anything of
// ours changes them (what the restore puts back is what the user had) and before the
// sound takes descriptors (a descriptor limit may leave none later); it is set up only
// when the session starts.

#include <optional>
#include <string_view>

#include "pc/clock.hpp"
#include "pc/display/cell_index.hpp"
#include "pc/terminal/signals.hpp"
#include "pc/terminal/terminal.hpp"
#include "pc/terminal/terminal_answers.hpp"
#include "pc/terminal/terminal_identity.hpp"
#include "pc/terminal/work_arounds.hpp"

namespace pc {

class TerminalSession {
 public:
  TerminalSession() = default;  // the null session
  explicit TerminalSession(bool useTerminal);
  ~TerminalSession();  // ends the session
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // What the terminal is to show.
  enum class View {
    kNothing,   // no terminal, not started, paused or gone
    kScreen,    // the PC's screen
    kTooSmall,  // a notice instead: fewer than 80 columns or 24 rows
    kNotUtf8,   // a notice instead: the terminal does not decode UTF-8
  };

  // Where the program's keys come from, as the session decides.
  enum class KeySource {
    kTerminal,       // typed on the terminal
    kStandardInput,  // no terminal: the bytes of standard input, one key each
  };
  KeySource keySource() const { return term_ ? KeySource::kTerminal : KeySource::kStandardInput; }
  // Whether the lines read from standard input `fd` are typed on the terminal, to be edited
  // and echoed on the screen.
  bool linesTyped(int fd) const;
  // What set-up and restore send, from now on; the crash record too.
  void useModes(const TerminalModes& modes);
  // Sets the terminal up, the first time only; then asks, without waiting for the
  // answers, who the terminal is and whether it decodes UTF-8.
  void start();
  // Puts the terminal back as it was while the process is stopped; resume() sets it
  // up again.
  void pause();
  void resume();
  // The shell may have changed the modes while we were stopped: sets them again.
  void reapply();
  // Stops the process as Ctrl-Z does, the terminal put back meanwhile.
  void stopHere();
  // Puts the terminal back for good. A signal that ends the program and came while
  // the session ended now ends it, by that signal.
  void end();

  View view() const;
  int visibleRows() const { return visibleRows_; }
  TerminalSize size() const { return size_; }
  void readSize();
  // A change of size (SIGWINCH). Window managers send them in bursts while a window is
  // dragged, and only the last size matters: the size is read again, and the screen
  // repainted once, when none has come for kResizeSettle (or kResizeLatest after the
  // first of a burst, so that a long drag still shows something).
  void resized();
  bool resizePending() const { return resizeDue_.has_value(); }
  Clock::time_point resizeDue() const { return resizeDue_.value_or(Clock::time_point::max()); }
  // True once when a burst has settled: the new size has been read, repaint now.
  bool resizeSettled();

  // Sends to the terminal while it shows something; dropped otherwise.
  void send(std::string_view bytes);
  // The descriptor keys are read from, -1 when none can come.
  int inputFd() const;
  // Terminal::signalKey, while the terminal is set up.
  std::optional<int> signalKey(std::uint8_t byte) const {
    return live() ? term_->signalKey(byte) : std::nullopt;
  }
  void hungUp() { gone_ = true; }  // reading found the terminal gone

  // The UTF-8 question: while it is open the keyboard takes the cursor-position
  // report, and the answers of who the terminal is before it, out of the key stream.
  bool awaitsReport() const { return reportDue_.has_value(); }
  Clock::time_point reportDue() const { return reportDue_.value_or(Clock::time_point::max()); }
  void cursorReport(int row, int column);
  void reportOverdue() { reportDue_.reset(); }  // no answer: UTF-8 is assumed
  // The terminal has said who it is, or will say nothing more: its family, from its answers and
  // the environment as it was at the start, and that family's work-arounds (work_arounds.hpp).
  // What they set is sent now, and put back on every way out with `caps`' restore.
  const WorkArounds& identified(const TerminalAnswers& answers, const TerminalCaps& caps);

  // Lets the signals that came while the machine worked be noted, then hands them out
  // one by one, those that end the program first.
  void takeSignals();
  std::optional<int> nextSignal();
  const sigset_t* waitMask() const { return signals_ ? signals_->waitMask() : nullptr; }

 private:
  void setUp();
  bool toForeground();
  void restore();
  bool live() const { return term_ && term_->active() && !gone_; }

  std::optional<Terminal> term_;
  std::optional<SignalEvents> signals_;
  IdentityEnvironment environment_;
  TerminalSize size_{};
  int visibleRows_ = kRows;
  bool started_ = false;
  bool paused_ = false;
  bool gone_ = false;
  bool utf8_ = true;
  std::optional<Clock::time_point> reportDue_;
  std::optional<Clock::time_point> resizeDue_;
  Clock::time_point resizeLatest_{};
};

// The UTF-8 question: one two-byte character at the start of row kUtf8ProbeRow, then
// a request for the cursor's position. A terminal that decodes UTF-8 answers column 2.
// Row 2, since the answer for row 1 with column 2 reads as Shift+F3. Between them, who the
// terminal is: XTVERSION (CSI > q) and secondary DA (CSI > c). A terminal answers in the
// order asked, so the cursor report comes last, and once it has come, a question not answered
// will not be; a terminal that does not know one ignores it.
inline constexpr int kUtf8ProbeRow = 2;
inline constexpr std::string_view kUtf8Probe = "\x1b[2H\xc3\xa9\x1b[>q\x1b[>c\x1b[6n";
// How long the answers are waited for before UTF-8 is assumed, and a terminal that has not
// said who it is is told by its environment alone; the screen is painted meanwhile.
inline constexpr std::chrono::milliseconds kUtf8ProbeTimeout{1000};

// How long a burst of size changes is let settle before the one repaint, and the longest
// a repaint waits while they keep coming.
inline constexpr std::chrono::milliseconds kResizeSettle{30};
inline constexpr std::chrono::milliseconds kResizeLatest{200};

}  // namespace pc
