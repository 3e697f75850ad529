#pragma once
// A frame: the 80x25 cells as a user sees them on the terminal (glyph, colours, blink), what
// video memory asks for and what the terminal last showed alike.

#include <array>
#include <cstdint>

#include "pc/display/cell_index.hpp"
#include "pc/display/video.hpp"

namespace pc {

inline constexpr std::int8_t kDefaultColor = -1;  // the terminal's own (after SGR 0 or a clear)
inline constexpr std::int8_t kUnknownColor = -2;  // matches nothing

// One cell as a user sees it.
struct Look {
  char32_t glyph = U' ';           // printable, joined with its right neighbour
  std::int8_t fg = kUnknownColor;  // VGA 0..15
  std::int8_t bg = kUnknownColor;  // VGA 0..7
  bool blink = false;
  // Followed by LEFT-TO-RIGHT OVERRIDE (U+202D): a terminal that reorders right-to-left text
  // by itself keeps the row in the order it is written. The first cell of a row with a
  // right-to-left glyph carries it, in the terminals that get it (work_arounds.hpp).
  bool ltrOverride = false;
  friend bool operator==(const Look&, const Look&) = default;
};

// A glyph that shows no foreground.
inline bool isBlank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

// Whether a terminal cell showing `shown` shows `want`. A blank's foreground does not show,
// except under the resting cursor, which many terminals draw in the cell's foreground.
inline bool looksSame(const Look& want, const Look& shown, bool underCursor) {
  return want.glyph == shown.glyph && want.bg == shown.bg && want.blink == shown.blink &&
         want.ltrOverride == shown.ltrOverride &&
         ((isBlank(want.glyph) && !underCursor) || want.fg == shown.fg);
}

// A cell that an erase in its background shows the same: a space that does not blink.
inline bool erasable(const Look& look) {
  return look.glyph == U' ' && !look.blink && !look.ltrOverride;
}

struct Frame {
  std::array<Look, kCellCount> cells{};
  Look& at(int x, int y) { return cells[cellIndex(x, y)]; }
  const Look& at(int x, int y) const { return cells[cellIndex(x, y)]; }
};

// A cell on the terminal, 1-based.
struct Position {
  int x = 0;  // 0: unknown (pending wrap after column 80, after a clear or a scroll)
  int y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// The frame video memory asks for: each cell's glyph joined with the byte to its right (a
// blank past column 80), a control character shown as a space, and, with `ltrOverride`, the
// override on the first cell of each row that holds a right-to-left glyph.
Frame frameOf(const Video& video, bool ltrOverride);

}  // namespace pc
