/*
 * Keeps an 80 by 25 grid of expected bytes and colour attributes and compares it with what the
 * emulator shows. The drawing methods all write through fill and overwrite what is there, so in a
 * chain of calls the later one lies on top. screenMatches turns each stored cell into a glyph and
 * two colours at comparison time, because a letter's form depends on the cell to its right.
 */
#include "support/expected_screen.hpp"

#include <sstream>

#include "pc/display/glyphs.hpp"
#include "support/vga_colours.hpp"

namespace testsupport {

ExpectedScreen& ExpectedScreen::fill(int x1, int y1, int x2, int y2, std::uint8_t byte,
                                     std::uint8_t attr) {
  // Both corners are inclusive and count from 1, so (80, 25) is index 24 * 80 + 79 = 1999, the
  // last cell. A reversed range draws nothing.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) cells_[(y - 1) * 80 + (x - 1)] = {byte, attr};
  return *this;
}

ExpectedScreen& ExpectedScreen::text(int x, int y, std::string_view bytes, std::uint8_t attr) {
  for (char c : bytes) fill(x, y, x, y, static_cast<std::uint8_t>(c), attr), ++x;
  return *this;
}

ExpectedScreen& ExpectedScreen::box(int x1, int y1, int x2, int y2, std::string_view f,
                                    std::uint8_t attr) {
  auto b = [&](int i) { return static_cast<std::uint8_t>(f[i]); };
  // The middle byte covers the whole rectangle first; edges and corners then replace its rim, so
  // this call must stay first.
  fill(x1, y1, x2, y2, b(4), attr);
  fill(x1 + 1, y1, x2 - 1, y1, b(1), attr);
  fill(x1 + 1, y2, x2 - 1, y2, b(7), attr);
  fill(x1, y1 + 1, x1, y2 - 1, b(3), attr);
  fill(x2, y1 + 1, x2, y2 - 1, b(5), attr);
  fill(x1, y1, x1, y1, b(0), attr);
  fill(x2, y1, x2, y1, b(2), attr);
  fill(x1, y2, x1, y2, b(6), attr);
  fill(x2, y2, x2, y2, b(8), attr);
  return *this;
}

ExpectedScreen& ExpectedScreen::shadow(int x1, int y1, int x2, int y2) {
  fill(x2 + 1, y1 + 1, x2 + 1, y2 + 1, 0xDB, 0x00);
  fill(x1 + 1, y2 + 1, x2 + 1, y2 + 1, 0xDB, 0x00);
  return *this;
}

::testing::AssertionResult screenMatches(const VtermScreen& screen, const ExpectedScreen& expected,
                                         int rows) {
  std::ostringstream faults;
  int count = 0;
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const ExpectedCell& e = expected.at(x, y);
      std::uint8_t right = x < 80 ? expected.at(x + 1, y).byte : ' ';
      char32_t glyph = pc::joinedGlyph(e.byte, right);
      if (glyph == 0) glyph = U' ';
      bool drawn = glyph != U' ' && glyph != U'\u00A0';
      // Attribute 0x1F splits into background 1 and foreground 15; the mask with 7 drops the top
      // bit.
      bool ok = screen.glyph(x, y) == glyph && screen.bg(x, y) == vgaRgb((e.attr >> 4) & 7) &&
                (!drawn || screen.fg(x, y) == vgaRgb(e.attr & 15));
      // Only the first eight faults are described, but count goes on to the full total.
      if (!ok && ++count <= 8) {
        faults << "\n  cell " << x << "," << y << ": expected U+" << std::hex << uint32_t(glyph)
               << " fg " << toString(vgaRgb(e.attr & 15)) << " bg "
               << toString(vgaRgb((e.attr >> 4) & 7)) << ", shows U+"
               << uint32_t(screen.glyph(x, y)) << " fg " << toString(screen.fg(x, y)) << " bg "
               << toString(screen.bg(x, y)) << std::dec;
      }
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " cells differ" << faults.str();
}

}  // namespace testsupport
