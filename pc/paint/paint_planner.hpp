#pragma once
// Which way to show what changed: the cells of a paint written or erased, and before them the
// whole screen erased or rows scrolled where that sends fewer bytes. Every price is the
// encoder's: each way is planned on a copy of the encoder, sending into a counting sink, and
// the cheapest is taken.

#include <optional>

#include "pc/paint/encoder.hpp"
#include "pc/paint/frame_diff.hpp"
#include "pc/paint/paint_plan.hpp"

namespace pc {

// The terminal around the screen's 80x25 cells.
struct Surface {
  int columns = kColumns;  // its width
  int rows = 0;            // its height; 0 when unknown
};

// Fills in `plan`'s cells, and a scroll or an erase of the whole screen before them where that
// is cheaper, so that the terminal, showing `shown`, shows `want` wherever `diff` says it does
// not; what opens and closes the frame (clear, bell, cursor) is given, and `encoder` is as the
// plan finds the terminal. `shown` becomes what the terminal shows after it.
//
// A scroll is tried with a scroll region, where rows moved one row up or down. An erase of the
// whole screen (ED) is tried, with bce, for a screen of blanks in one background on a terminal
// of exactly its size: ED fills the whole terminal.
void planCells(PaintPlan& plan, const Frame& want, const FrameDiff& diff, const Surface& surface,
               const Encoder& encoder, Frame& shown);

// The scroll of rows 1..rows that saves the most bytes from `encoder`'s state, if one saves any:
// the cells it spares writing, a byte each at least, against what the scroll costs. Row 1
// never scrolls off the top: a terminal may keep it as history. With `filledInPen` (bce, on 80
// columns) the row that comes in takes the pen's background and is filled in the colour most of
// its blanks want; otherwise it comes in in the default colours and is written whole.
std::optional<Scroll> bestScroll(const Frame& want, const Frame& shown, int rows,
                                 const Encoder& encoder, bool filledInPen);
// `shown` as the terminal shows it after `scroll`.
void applyScroll(const Scroll& scroll, Frame& shown);

struct Erase {
  int count = 0;           // cells erased, 0 for none
  bool toLineEnd = false;  // by EL, else by ECH
};

// Which cells from `at`, a changed cell of `want`, to erase in one go rather than write; none
// when writing is cheaper. An erase relies on bce. The cell under the resting `cursor` is
// always written: many terminals draw the cursor in its cell's foreground, which an erase may
// leave as the terminal's own (Alacritty, foot). ECH that reaches the terminal's right edge
// leaves its last cell to some terminals (Terminology): a run that ends the row is erased by
// EL, or by ECH short of the edge with the last cell written. EL erases to the terminal's
// right edge, so only when that is at 80 (`columns`).
Erase planErase(const Frame& want, const FrameDiff& diff, Position at, Position cursor,
                const Encoder& encoder, int columns);

}  // namespace pc
