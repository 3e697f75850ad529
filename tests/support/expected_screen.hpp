#pragma once
// A screen as a test expects to see it, written down cell by cell from what the
// user should see, and compared with what a terminal emulator shows.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "support/vterm_screen.hpp"

namespace testsupport {

struct ExpectedCell {
  std::uint8_t byte = ' ';
  std::uint8_t attr = 0x07;
};

class ExpectedScreen {
 public:
  explicit ExpectedScreen(std::uint8_t attr = 0x07) { cells_.fill({' ', attr}); }
  ExpectedScreen& fill(int x1, int y1, int x2, int y2, std::uint8_t byte, std::uint8_t attr);
  ExpectedScreen& text(int x, int y, std::string_view bytes, std::uint8_t attr);
  // A framed box's outline in `attr` with blank interior; `frame` is the nine bytes.
  ExpectedScreen& box(int x1, int y1, int x2, int y2, std::string_view frame, std::uint8_t attr);
  // The shadow cells right of and below a box.
  ExpectedScreen& shadow(int x1, int y1, int x2, int y2);
  const ExpectedCell& at(int x, int y) const { return cells_[(y - 1) * 80 + (x - 1)]; }

 private:
  std::array<ExpectedCell, 80 * 25> cells_;
};

inline constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC";

// Every cell of rows 1..rows: the glyph of its byte, in the form its right neighbour gives a
// Persian letter, and its VGA colours (the foreground only where a glyph is drawn).
::testing::AssertionResult screenMatches(const VtermScreen& screen, const ExpectedScreen& expected,
                                         int rows = 25);

}  // namespace testsupport
