#pragma once
// The program's terminal as it changes: feeds what the program painted into a
// terminal emulator and waits for the screen to reach a state.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "support/pty_process.hpp"
#include "support/vterm_screen.hpp"

namespace testsupport {

class LiveScreen {
 public:
  using Check = std::function<bool(const VtermScreen&)>;

  explicit LiveScreen(PtyProcess& program, int rows = 25, int cols = 80)
      : program_(program), screen_(rows, cols) {}

  // Feeds each new frame; true as soon as `check` holds after one of them.
  bool waitFor(const Check& check, std::chrono::milliseconds timeout = 10s);
  // Feeds whatever arrived meanwhile.
  void update();
  // Feeds what comes until nothing has come for `quiet` (at most `limit`): the first frame to
  // show a state may be followed by the rest of it, such as the cells held for the terminal's
  // answer, which a busy machine delivers late.
  void settle(std::chrono::milliseconds quiet = 300ms, std::chrono::milliseconds limit = 5s);
  const VtermScreen& screen() const { return screen_; }
  void useLayout(VtermScreen::Layout layout) { screen_.useLayout(layout); }
  void viewFrom(int col, int row) { screen_.viewFrom(col, row); }
  int bells() const { return screen_.bells(); }

 private:
  bool feedNew(const Check& check);
  PtyProcess& program_;
  VtermScreen screen_;
  std::size_t fed_ = 0;
};

// The cells from (x, y) on show the glyphs of these screen-text bytes, each letter in the form
// its right neighbour gives it; `right` is the byte right of the last one.
bool showsBytes(const VtermScreen& screen, int x, int y, std::string_view bytes,
                std::uint8_t right = ' ');

}  // namespace testsupport
