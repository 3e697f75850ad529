#pragma once
// What changed: the frame video memory asks for against the frame the terminal last showed,
// cell by cell as a user sees them, and which rows moved one row up or down. Every "what
// changed" question of a paint is answered here; how to say it is the encoder's.

#include <array>
#include <bitset>
#include <optional>

#include "pc/display/frame.hpp"

namespace pc {

// The cells of rows 1..rows that look changed. The cell under `cursor`, where the cursor
// rests after the paint, looks changed in its foreground too.
class FrameDiff {
 public:
  FrameDiff(const Frame& want, const Frame& shown, int rows, Position cursor);
  // Every cell of rows 1..rows: what the terminal shows is not known.
  static FrameDiff everything(int rows);

  bool any() const;
  // Row y is left as the terminal shows it in this paint.
  void leaveRow(int y) { changed_[y - 1].reset(); }
  bool changed(int x, int y) const { return y <= rows_ && changed_[y - 1][x - 1]; }
  // The first changed cell of row y from column x on; kColumns + 1 when there is none.
  int nextChange(int x, int y) const;

 private:
  explicit FrameDiff(int rows) : rows_(rows) {}

  int rows_;
  std::array<std::bitset<kColumns>, kRows> changed_{};
};

// Rows top..bottom of the shown frame moved one row up (the top row leaves) or down, and the
// row that comes in showing `in` in every cell.
struct Scroll {
  int top = 0, bottom = 0;
  bool up = true;
  Look in;
  friend bool operator==(const Scroll&, const Scroll&) = default;
};

// Each cell a scroll saves writing counts as this many bytes: the least one costs (a glyph of
// one byte, in the pen already set, where the cursor already is).
inline constexpr int kCellBytes = 1;

struct ScrollCost {
  int region = 40;  // what a scroll costs, in bytes
  // The row that comes in takes the pen's background: it may be erased in the colour most of
  // its spaces want. Otherwise it comes in in the default colours and is written whole.
  bool filledInPen = true;
};

// The scroll of rows 1..rows that saves the most bytes, if one saves any. Row 1 never scrolls
// off the top: a terminal may keep it as history.
std::optional<Scroll> bestScroll(const Frame& want, const Frame& shown, int rows,
                                 const ScrollCost& cost);
void applyScroll(const Scroll& scroll, Frame& shown);

// The look of a blank that an erase of row y should leave: in the background most of its
// erasable cells have.
Look eraseBlankFor(const Frame& want, int y);

}  // namespace pc
