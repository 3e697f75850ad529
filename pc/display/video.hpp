#pragma once
// The PC's 80x25 colour text screen: the only truth about what is shown.

#include <array>
#include <cstdint>

#include "pc/display/cell_index.hpp"

namespace pc {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // background * 16 + foreground
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Video memory of display page 0, its one cursor and the console's current attribute.
struct Video {
  std::array<Cell, kCellCount> cells{};
  int cursorX = 1;  // 1..80
  int cursorY = 1;  // 1..25
  std::uint8_t attr = 0x07;

  static constexpr bool onScreen(int x, int y) {
    return x >= 1 && x <= kColumns && y >= 1 && y <= kRows;
  }
  // Positions are 1-based and must be on the screen.
  Cell& at(int x, int y) { return cells[cellIndex(x, y)]; }
  const Cell& at(int x, int y) const { return cells[cellIndex(x, y)]; }

  // Console output at the cursor in the current attribute: "\n" moves one row down,
  // past column 80 the text goes on at column 1 of the next row, below row 25 the
  // screen scrolls up. Every other byte is shown as its glyph.
  void teletype(std::uint8_t byte);
  // Moves every row up one; the new bottom row is blank in the current attribute.
  void scrollUp();
};

}  // namespace pc
