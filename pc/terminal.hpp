#pragma once
// The controlling terminal, /dev/tty: the one owner of its modes.
//
// Sequences sent on set-up:  CSI ?1049h (alternate screen), CSI 8 l (explicit BiDi:
// the terminal must not reorder the visual-order Persian), CSI 1 SP k (left-to-right
// presentation), CSI ?25h (cursor shown).
// On restore:                CSI ?25h, CSI 0 m, CSI 8 h (implicit BiDi back),
//                            CSI ?1049l (normal screen), then the saved termios.

#include <termios.h>

#include <optional>
#include <string_view>

namespace pc {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

class Terminal {
 public:
  // Opens /dev/tty; nothing when the process has no controlling terminal.
  static std::optional<Terminal> open();

  Terminal(Terminal&& other) noexcept;
  Terminal& operator=(Terminal&&) = delete;
  Terminal(const Terminal&) = delete;
  ~Terminal();  // restores, closes

  // Raw input with the signal keys kept, alternate screen. Safe to call again
  // (after a stop, or when the shell changed the modes behind our back).
  void setup();
  // Puts back everything setup changed; safe to call twice.
  void restore();
  bool active() const { return active_; }

  // Writes all of `bytes`, through partial writes and EINTR; false once the
  // terminal is gone (EIO after a hang-up).
  bool write(std::string_view bytes);
  TerminalSize size() const;
  int fd() const { return fd_; }
  const termios& saved() const { return saved_; }

 private:
  explicit Terminal(int fd) : fd_(fd) {}
  int fd_ = -1;
  bool saved_valid_ = false;
  bool active_ = false;
  termios saved_{};
};

inline constexpr std::string_view kTerminalSetup = "\x1b[?1049h\x1b[8l\x1b[1 k\x1b[?25h";
inline constexpr std::string_view kTerminalRestore = "\x1b[?25h\x1b[0m\x1b[8h\x1b[?1049l";

}  // namespace pc
