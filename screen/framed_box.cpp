/*
 * Paints the box cell by cell, moving the cursor before each write: top row, middle rows, bottom
 * row, then the shadow if asked for.
 */
#include "screen/framed_box.hpp"

#include "screen/cell_writer.hpp"
#include "screen/console.hpp"

namespace varmotis {

int DrawBox(int x1, int y1, int x2, int y2, int borderC, int backgC, char* borderShape,
            int shadow) {
  static const char doubleFrame[9] = {'\xC9', '\xCD', '\xBB', '\xBA', ' ',
                                      '\xBA', '\xC8', '\xCD', '\xBC'};
  int Color, i, j;

  // The copy goes into the caller's own array, which must be writable and nine bytes long; a later
  // call with it finds a corner there and skips this.
  if (borderShape[0] == ' ') {
    for (i = 0; i < 9; i++) borderShape[i] = doubleFrame[i];
  }
  // Foreground sits in the low four bits, background above: 15 on 1 gives 31, or 0x1F.
  Color = borderC + backgC * 16;

  gotoxy(x1, y1);
  chWrite(borderShape[0], Color);
  for (i = x1 + 1; i <= x2 - 1; i++) {
    gotoxy(i, y1);
    chWrite(borderShape[1], Color);
  }
  gotoxy(x2, y1);
  chWrite(borderShape[2], Color);

  for (j = y1 + 1; j <= y2 - 1; j++) {
    gotoxy(x1, j);
    chWrite(borderShape[3], Color);
    for (i = x1 + 1; i <= x2 - 1; i++) {
      gotoxy(i, j);
      chWrite(borderShape[4], Color);
    }
    gotoxy(x2, j);
    chWrite(borderShape[5], Color);
  }

  gotoxy(x1, y2);
  chWrite(borderShape[6], Color);
  for (i = x1 + 1; i <= x2 - 1; i++) {
    gotoxy(i, y2);
    chWrite(borderShape[7], Color);
  }
  gotoxy(x2, y2);
  chWrite(borderShape[8], Color);

  if (shadow == 1) {
    for (j = y1 + 1; j <= y2 + 1; j++) {
      gotoxy(x2 + 1, j);
      chWrite('\xDB', 0);
    }
    for (i = x1 + 1; i <= x2 + 1; i++) {
      gotoxy(i, y2 + 1);
      chWrite('\xDB', 0);
    }
  }
  return 0;
}

}  // namespace varmotis
