#pragma once
// The user's terminal: /dev/tty, or without a controlling terminal the one that standard
// input and output are both on. The one owner of its modes. What it sends on set-up and on
// restore is TerminalModes': kTerminalSetup, and kSyncOutputOff then kTerminalRestore, with
// what terminalModes adds.

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/terminal/terminal_caps.hpp"
#include "pc/terminal/work_arounds.hpp"

namespace pc {

class SignalEvents;

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// Alternate screen; explicit BiDi, since the Persian is sent in visual order and must not be
// reordered; left-to-right presentation; cursor shown.
inline constexpr std::string_view kTerminalSetup = "\x1b[?1049h\x1b[8l\x1b[1 k\x1b[?25h";
// Synchronized output ended: first in every restore, since a frame cut short by a terminal
// that stopped reading leaves it on (and its ESC ends any sequence the cut left unfinished).
inline constexpr std::string_view kSyncOutputOff = "\x1b[?2026l";
// The BiDi modes the set-up changes, and their defaults: implicit BiDi, the default
// presentation.
inline constexpr std::string_view kBidiSetup = "\x1b[8l\x1b[1 k";
inline constexpr std::string_view kBidiRestore = "\x1b[8h\x1b[0 k";
// Cursor shown, pen reset, the BiDi modes back; home and clear, so that a terminal that ignores
// the alternate screen is left blank in its default colours; normal screen. The modes found at
// the start are set after it.
inline constexpr std::string_view kTerminalRestore =
    "\x1b[?25h\x1b[m\x1b[8h\x1b[0 k\x1b[H\x1b[2J\x1b[?1049l";

struct TerminalModes {
  std::string setup{kTerminalSetup};
  std::string restore = std::string(kSyncOutputOff) + std::string(kTerminalRestore);
};

// Inside GNU screen or tmux, the BiDi modes go once more to the terminal outside, wrapped in
// the multiplexer's pass-through: DCS ... ST for screen; DCS tmux; ... ST for tmux, each ESC
// inside doubled (tmux needs `allow-passthrough on`). The terminal's work-arounds follow the
// set-up's own modes. On the way out, right after synchronized output is ended: the
// work-arounds' restore, where the painter sets the cursor's colour OSC 112 (the terminal's own
// back), the BiDi modes' restore through the pass-through.
TerminalModes terminalModes(const TerminalCaps& caps, const WorkArounds& workArounds = {});

class Terminal {
 public:
  // Opens /dev/tty, or takes the terminal standard input and output share, and reads its
  // modes as they are, changing nothing; nothing when there is no terminal.
  static std::optional<Terminal> open();

  Terminal(Terminal&& other) noexcept;
  Terminal& operator=(Terminal&&) = delete;
  Terminal(const Terminal&) = delete;
  ~Terminal();  // restores, closes

  // Waits for room to write while `signals` lets its signals through, and gives up on
  // a write once one of them would end the program.
  void waitWith(SignalEvents* signals) { signals_ = signals; }

  // The sequences setUp and restore send; those of TerminalModes{} unless told.
  void useModes(const TerminalModes& modes);
  // Raw input with the signal keys kept, alternate screen. Safe to call again
  // (after a stop, or when the shell changed the modes behind our back).
  void setUp();
  // Puts back everything setUp changed, without ever waiting for the terminal to
  // read: what it has not read yet is dropped when the restore would not fit. Safe
  // to call twice. From the background (the shell has the terminal and its own modes
  // on it) only the sequences are sent, and nothing the shell has is dropped.
  void restore();
  bool active() const { return active_; }
  // In the terminal's foreground process group, or not a job-control terminal of ours.
  bool foreground() const;

  enum class Written { kAll, kGone, kGivenUp };
  // Writes all of `bytes`, through partial writes and EINTR, waiting for room as
  // long as no signal that ends the program came; kGone once the terminal is gone
  // (EIO after a hang-up).
  Written write(std::string_view bytes);
  TerminalSize size() const;
  int fd() const { return fd_; }
  const termios& saved() const { return saved_; }
  // The file status flags to put back on a terminal shared with other processes; -1 for
  // one of our own.
  int sharedFlags() const { return sharedFlags_; }
  // A terminal that is not the controlling one would send the signal of Ctrl-C or Ctrl-\ to
  // its own foreground job (under su that is su, which dies and leaves the program running
  // there), so its signal keys come as bytes instead. The signal such a byte stands for; 0
  // for Ctrl-Z, which does nothing here (no shell may be there to continue a stop); none for
  // any other byte, and for every byte on the controlling terminal.
  std::optional<int> signalKey(std::uint8_t byte) const;

 private:
  Terminal(int fd, const termios& saved, int sharedFlags)
      : fd_(fd),
        setup_(TerminalModes{}.setup),
        restore_(TerminalModes{}.restore),
        saved_(saved),
        sharedFlags_(sharedFlags) {}
  bool writeNow(std::string_view bytes);
  int fd_ = -1;
  bool active_ = false;
  std::string setup_;
  std::string restore_;
  termios saved_{};
  int sharedFlags_ = -1;
  SignalEvents* signals_ = nullptr;
};

}  // namespace pc
