#include "pc/paint/frame_diff.hpp"

#include <algorithm>

namespace pc {

namespace {

// Cells of want's row wantRow that shown's row shownRow does not show; the cursor is ignored.
int rowChanges(const Frame& want, int wantRow, const Frame& shown, int shownRow) {
  int differ = 0;
  for (int x = 1; x <= kColumns; ++x) {
    differ += !looksSame(want.at(x, wantRow), shown.at(x, shownRow), false);
  }
  return differ;
}

int changesAgainst(const Frame& want, int y, const Look& blank) {
  int differ = 0;
  for (int x = 1; x <= kColumns; ++x) differ += !looksSame(want.at(x, y), blank, false);
  return differ;
}

}  // namespace

FrameDiff::FrameDiff(const Frame& want, const Frame& shown, int rows, Position cursor)
    : rows_(rows) {
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      changed_[y - 1][x - 1] = !looksSame(want.at(x, y), shown.at(x, y), cursor == Position{x, y});
    }
  }
}

FrameDiff FrameDiff::everything(int rows) {
  FrameDiff diff(rows);
  for (int y = 1; y <= rows; ++y) diff.changed_[y - 1].set();
  return diff;
}

bool FrameDiff::any() const {
  for (int y = 1; y <= rows_; ++y) {
    if (changed_[y - 1].any()) return true;
  }
  return false;
}

int FrameDiff::nextChange(int x, int y) const {
  while (x <= kColumns && !changed(x, y)) ++x;
  return x;
}

Look eraseBlankFor(const Frame& want, int y) {
  std::array<int, 8> spaces{};
  for (int x = 1; x <= kColumns; ++x) {
    const Look& look = want.at(x, y);
    if (erasable(look) && look.bg >= 0 && look.bg < 8) ++spaces[look.bg];
  }
  auto most = std::max_element(spaces.begin(), spaces.end());
  std::int8_t bg = *most > 0 ? static_cast<std::int8_t>(most - spaces.begin()) : want.at(1, y).bg;
  return Look{U' ', kUnknownColor, bg, false};
}

std::optional<Scroll> bestScroll(const Frame& want, const Frame& shown, int rows,
                                 const ScrollCost& cost) {
  std::array<int, kRows + 2> changedCells{}, movedUp{}, movedDown{}, inCost{};
  std::array<Look, kRows + 2> in{};
  for (int y = 1; y <= rows; ++y) {
    changedCells[y] = rowChanges(want, y, shown, y);
    movedUp[y] = y < rows && rowChanges(want, y, shown, y + 1) == 0;
    movedDown[y] = y > 1 && rowChanges(want, y, shown, y - 1) == 0;
    in[y] =
        cost.filledInPen ? eraseBlankFor(want, y) : Look{U' ', kDefaultColor, kDefaultColor, false};
    inCost[y] = changesAgainst(want, y, in[y]);
  }
  std::optional<Scroll> best;
  int bestGain = 0;  // in bytes
  for (bool up : {true, false}) {
    for (int top = up ? 2 : 1; top < rows; ++top) {
      int changed = changedCells[top];
      for (int bottom = top + 1; bottom <= rows; ++bottom) {
        if (up ? !movedUp[bottom - 1] : !movedDown[bottom]) break;
        changed += changedCells[bottom];
        int entering = up ? bottom : top;
        int gain = (changed - inCost[entering]) * kCellBytes - cost.region;
        if (gain > bestGain ||
            (gain == bestGain && best && bottom - top < best->bottom - best->top)) {
          bestGain = gain;
          best = Scroll{top, bottom, up, in[entering]};
        }
      }
    }
  }
  return best;
}

void applyScroll(const Scroll& scroll, Frame& shown) {
  auto row = [&shown](int y) { return shown.cells.begin() + cellIndex(1, y); };
  if (scroll.up) {
    std::copy(row(scroll.top + 1), row(scroll.bottom + 1), row(scroll.top));
  } else {
    std::copy_backward(row(scroll.top), row(scroll.bottom), row(scroll.bottom + 1));
  }
  int in = scroll.up ? scroll.bottom : scroll.top;
  std::fill(row(in), row(in + 1), scroll.in);
}

}  // namespace pc
