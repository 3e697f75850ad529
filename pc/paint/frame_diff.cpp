/*
 * Marks the cells that look different in one bitset per row, which the planner walks with
 * nextChange, and counts the differing cells of two rows to weigh a scroll.
 */
#include "pc/paint/frame_diff.hpp"

namespace pc {

FrameDiff::FrameDiff(const Frame& want, const Frame& shown, int rows, Position cursor, RowSet left)
    : FrameDiff(rows, cursor, left) {
  for (int y = 1; y <= rows; ++y) {
    // Its bits stay clear, so neither any() nor nextChange reports what differs in a row held
    // back.
    if (left[y - 1]) continue;
    for (int x = 1; x <= kColumns; ++x) {
      changed_[y - 1][x - 1] = !looksSame(want.at(x, y), shown.at(x, y), cursor == Position{x, y});
    }
  }
}

FrameDiff FrameDiff::everything(int rows, Position cursor, RowSet left) {
  FrameDiff diff(rows, cursor, left);
  for (int y = 1; y <= rows; ++y) {
    if (!left[y - 1]) diff.changed_[y - 1].set();
  }
  return diff;
}

bool FrameDiff::any() const {
  for (int y = 1; y <= rows_; ++y) {
    if (changed_[y - 1].any()) return true;
  }
  return false;
}

// The bound is tested first: a caller that has just handled column 80 passes 81, which comes back
// unchanged and ends its loop.
int FrameDiff::nextChange(int x, int y) const {
  while (x <= kColumns && !changed(x, y)) ++x;
  return x;
}

// With shownRow = wantRow + 1, a result of 0 tells bestScroll that the row moved up.
int rowChanges(const Frame& want, int wantRow, const Frame& shown, int shownRow) {
  int differ = 0;
  for (int x = 1; x <= kColumns; ++x) {
    differ += !looksSame(want.at(x, wantRow), shown.at(x, shownRow), false);
  }
  return differ;
}

int rowChanges(const Frame& want, int y, const Look& blank) {
  int differ = 0;
  for (int x = 1; x <= kColumns; ++x) differ += !looksSame(want.at(x, y), blank, false);
  return differ;
}

}  // namespace pc
