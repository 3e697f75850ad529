#pragma once
// What changed: the frame video memory asks for against the frame the terminal shows, cell by
// cell as a user sees them, and row against row. It says only what changed; which way to show
// it is the planner's, the bytes are the encoder's.

#include <array>
#include <bitset>

#include "pc/display/frame.hpp"

namespace pc {

using RowSet = std::bitset<kRows>;  // row y is bit y - 1

// The cells of rows 1..rows that look changed, but in the rows `left`, which stay as the
// terminal shows them in this paint. The cell under `cursor`, where the cursor rests after the
// paint, looks changed in its foreground too.
class FrameDiff {
 public:
  FrameDiff(const Frame& want, const Frame& shown, int rows, Position cursor, RowSet left = {});
  // Every cell of rows 1..rows but the left ones: what the terminal shows is not known.
  static FrameDiff everything(int rows, Position cursor, RowSet left = {});

  int rows() const { return rows_; }
  Position cursor() const { return cursor_; }
  const RowSet& left() const { return left_; }

  bool any() const;
  bool changed(int x, int y) const { return y <= rows_ && changed_[y - 1][x - 1]; }
  // The first changed cell of row y from column x on; kColumns + 1 when there is none.
  int nextChange(int x, int y) const;

 private:
  FrameDiff(int rows, Position cursor, RowSet left) : rows_(rows), cursor_(cursor), left_(left) {}

  int rows_;
  Position cursor_;
  RowSet left_;
  std::array<std::bitset<kColumns>, kRows> changed_{};
};

// The cells of row wantRow of `want` that row shownRow of `shown` does not show, as a user
// sees them away from the cursor.
int rowChanges(const Frame& want, int wantRow, const Frame& shown, int shownRow);
// The cells of row y of `want` that a row of `blank` in every cell does not show.
int rowChanges(const Frame& want, int y, const Look& blank);

}  // namespace pc
