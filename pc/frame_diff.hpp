#pragma once
// What changed: the frame video memory asks for against the frame the terminal last showed,
// cell by cell as a user sees them, and which rows moved one row up or down.

#include <array>
#include <cstdint>
#include <optional>

#include "pc/cell_index.hpp"
#include "pc/video.hpp"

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
  // by itself (Konsole, mlterm) keeps the rest of the row in the order it is written. Column 1
  // of a row with a right-to-left glyph further right carries it, so that it stays put while
  // the row changes.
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

// The frame video memory asks for: each cell's glyph joined with the byte to its right (a
// blank past column 80), a control character shown as a space, and the override in column 1
// of each row with a right-to-left glyph after it.
Frame frameOf(const Video& video);

// Rows top..bottom of the shown frame moved one row up (the top row leaves) or down, and the
// row that comes in showing `in` in every cell.
struct Scroll {
  int top = 0, bottom = 0;
  bool up = true;
  Look in;
  friend bool operator==(const Scroll&, const Scroll&) = default;
};

struct ScrollCost {
  int region = 40;  // what a scroll costs, in cells written
  // The row that comes in takes the pen's background: it may be erased in the colour most of
  // its spaces want. Otherwise it comes in in the default colours and is written whole.
  bool filledInPen = true;
};

// The scroll of rows 1..rows that saves the most cells written, if one saves any. Row 1 never
// scrolls off the top: a terminal may keep it as history.
std::optional<Scroll> bestScroll(const Frame& want, const Frame& shown, int rows,
                                 const ScrollCost& cost);
void applyScroll(const Scroll& scroll, Frame& shown);

// The look of a blank that an erase of row y should leave: in the background most of its
// erasable cells have.
Look eraseBlankFor(const Frame& want, int y);

}  // namespace pc
