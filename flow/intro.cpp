/*
 * Clears the screen, frames a box and prints four prepared lines inside it, then pauses before
 * reading a key.
 */
#include "flow/intro.hpp"

#include "flow/intro_texts.hpp"
#include "screen/console.hpp"
#include "screen/framed_box.hpp"

namespace varmotis {

void intro() {
  static char shape[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  static const char* const lines[4] = {kIntroLine1, kIntroLine2, kIntroLine3, kIntroLine4};
  int x1 = 12, y1 = 9;
  int x2 = x1 + 56, y2 = y1 + 7;

  textbackground(0);
  clrscr();
  DrawBox(x1, y1, x2, y2, 15, 1, shape, 1);
  textbackground(1);
  textcolor(15);
  for (int k = 1; k <= 4; k++) {
    // k = 1 to 4 gives rows 11 to 14, inside the box's rows 9 to 16.
    gotoxy(x1 + 1, y1 + 1 + k);
    cprintf("%s", lines[k - 1]);
  }
  sleep(2);
  getch();
}

}  // namespace varmotis
