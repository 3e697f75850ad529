#pragma once
// Where a screen position lies in an 80x25 array of cells, row by row.

namespace pc {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCellCount = kColumns * kRows;

// Column x and row y are 1-based.
constexpr int cellIndex(int x, int y) { return (y - 1) * kColumns + (x - 1); }

// The other way: the column and the row of cell `index`.
constexpr int columnOfCell(int index) { return index % kColumns + 1; }
constexpr int rowOfCell(int index) { return index / kColumns + 1; }

}  // namespace pc
