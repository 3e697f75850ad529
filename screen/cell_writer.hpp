#pragma once

namespace varmotis {

// Writes the byte `ch` with attribute `color` (its low byte) into the cell under
// the cursor of display page 0. The cursor stays; nothing scrolls.
void chWrite(char ch, int color);

}  // namespace varmotis
