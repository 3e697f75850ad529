#pragma once
// Erase, rewrite or scroll: the painter's choices between ways of showing the same cells, made
// from what each costs in bytes as the encoder would send it.

#include <cstddef>

#include "pc/paint/encoder.hpp"
#include "pc/paint/frame_diff.hpp"

namespace pc {

// Around a scroll the pen is set for the row that comes in and set back for the next cell
// written; after it the cursor is unknown, so the next write needs a CUP.
inline constexpr int kScrollPenBytes = 2 * 10;  // two SGR changes of about 10 bytes each
inline constexpr int kScrollMoveBytes = 7;      // CSI row ; column H

// What a scroll costs on this terminal, `columns` wide.
ScrollCost scrollCost(const Encoder& encoder, int columns);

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

// Whether writing `bytes` of unchanged cells from the encoder's cursor to `to` on its row is
// shorter than moving there.
bool rewritePays(std::size_t bytes, Position to, const Encoder& encoder);

}  // namespace pc
