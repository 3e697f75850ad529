/*
 * Writes console bytes into the cells, wrapping and scrolling to keep the cursor on screen.
 */
#include "pc/display/video.hpp"

#include <algorithm>

namespace pc {

void Video::scrollUp() {
  // The ranges overlap; copying forward is right because the destination comes first.
  std::copy(cells.begin() + kColumns, cells.end(), cells.begin());
  std::fill(cells.end() - kColumns, cells.end(), Cell{' ', attr});
}

void Video::teletype(std::uint8_t byte) {
  if (byte != '\n') {
    at(cursorX, cursorY) = Cell{byte, attr};
    if (++cursorX <= kColumns) return;
    cursorX = 1;
  }
  if (++cursorY > kRows) {
    cursorY = kRows;
    scrollUp();
  }
}

}  // namespace pc
