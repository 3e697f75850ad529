#pragma once

namespace varmotis {

// Draws the box from (x1, y1) to (x2, y2), corners included, in foreground
// borderC on background backgC, with the nine-byte frame shape borderShape
// (corners, edges, interior); a shape whose first byte is a blank is first
// overwritten with the double frame. shadow == 1 adds a black shadow to the right
// and below. Every cell goes through gotoxy and chWrite, so nothing is clipped:
// a cell off the screen lands on the cell last reached. Always returns 0.
int DrawBox(int x1, int y1, int x2, int y2, int borderC, int backgC, char* borderShape, int shadow);

}  // namespace varmotis
