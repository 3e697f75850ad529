#pragma once
// The fewest bytes a painter that writes changed cells one by one needs for a sequence of
// frames. The model:
//
// - The terminal's contents, pen and cursor are unknown before the first frame, so all of its
//   cells are changed. After that a cell is changed when its glyph or background differs from
//   the frame before, or, for a glyph that shows its foreground (not a blank), its foreground
//   does.
// - The changed cells are written once each, row by row, left to right: the UTF-8 bytes of the
//   glyph.
// - The pen carries from cell to cell and frame to frame. A changed cell needs its background,
//   and its foreground unless it is blank. One SGR sets what differs: ESC [ parts joined by ';'
//   m, a part being 38;2;r;g;b / 48;2;r;g;b (direct colour) or 38;5;n / 48;5;n (indexed), in
//   decimal. A blank takes any foreground, and which one the pen holds across blanks is chosen
//   by dynamic programming, so that a foreground change may ride along with a background change.
// - After a cell the cursor stands right of it; after column 80 the next row's first cell is
//   reached by writing on (autowrap), except on the last row. A changed cell elsewhere costs the
//   shortest of: CUP (parameters equal to 1 left out), CHA, VPA, CUF/CUB/CUU/CUD (a count of 1
//   left out), CR, LF, BS, RI, a vertical and a horizontal one together, or writing again the
//   unchanged cells in between on the same row when they already show the pen's colours.
// - Each frame adds its two synchronized-output markers, its BELs, and the shortest move, as
//   above, to the frame's cursor position after its last cell.
//
// It does not erase (ED, EL, ECH), repeat (REP) or scroll: those paint cells without writing
// them, which this model does not count as a way to paint.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "frames.hpp"

namespace bench {

struct LowerBound {
  std::size_t total = 0;
  std::size_t glyphs = 0;   // bytes of the changed cells' glyphs
  std::size_t colours = 0;  // bytes of SGR
  std::size_t moves = 0;    // bytes of cursor moves and rewritten cells
  std::size_t framing = 0;  // markers and BELs
  std::size_t changedCells = 0;
  std::vector<std::size_t> upToFrame;  // the bound for the frames up to each one, for diagnosis
};

// Empty when the frames hold something the model leaves out (blinking cells).
std::optional<LowerBound> lowerBound(const std::vector<Frame>& frames, Colours colours);

}  // namespace bench
