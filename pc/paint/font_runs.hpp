#pragma once
// For a terminal that lays out each run of cells it draws in one font in the direction of that
// run's script (kitty: HarfBuzz guesses it from the first letter with a script of its own), so
// that a run of Persian shows mirrored: such runs are sent mirrored, so that its own layout
// turns them back. A run is what it draws in one font: the cells between two blanks, or a blank
// and a frame line or block, which it draws by itself. Colours stay in their cells: it draws
// each cell's colours where the cell is, and only its glyphs move.

#include "pc/display/frame.hpp"

namespace pc {

// Mirrors every run of `frame` whose first letter with a script is Arabic, and in it swaps each
// bracket for its pair, as the terminal's right-to-left layout swaps it back.
void mirrorRightToLeftRuns(Frame& frame);

}  // namespace pc
