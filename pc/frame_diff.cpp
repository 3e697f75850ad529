/*
 * Turns video memory into a Frame of visible cells and looks for a one-row scroll that reaches the
 * wanted frame with fewer cell writes. bestScroll compares the two frames row by row and asks
 * eraseBlankFor how the incoming row can be filled. applyScroll makes the same move in the shown
 * frame, so a later comparison counts just the cells that still differ. Nothing is kept between
 * calls; the frames carry the state.
 */
#include "pc/frame_diff.hpp"

#include <algorithm>

#include "pc/glyphs.hpp"

namespace pc {

namespace {

// A control character would act instead of showing.
char32_t printable(char32_t cp) { return (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) ? U' ' : cp; }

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

// Arabic letters and punctuation, their presentation forms: strong right-to-left. The
// Arabic-Indic digits are not; they only follow the letters before them.
bool rightToLeft(char32_t cp) {
  bool arabic = cp >= 0x0600 && cp <= 0x06FF && !(cp >= 0x0660 && cp <= 0x0669) &&
                !(cp >= 0x06F0 && cp <= 0x06F9);
  // The last range stops short of U+FEFF, the byte order mark, which is no letter.
  return arabic || (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFE);
}

}  // namespace

Frame frameOf(const Video& video) {
  Frame frame;
  for (int y = 1; y <= kRows; ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      Cell cell = video.at(x, y);
      std::uint8_t right = x < kColumns ? video.at(x + 1, y).ch : std::uint8_t{' '};
      // Attribute 0x9E gives foreground 14, background 1 and blink: bit 7 is blink, so backgrounds
      // stay within 0..7.
      frame.at(x, y) =
          Look{printable(joinedGlyph(cell.ch, right)), static_cast<std::int8_t>(cell.attr & 0x0F),
               static_cast<std::int8_t>((cell.attr >> 4) & 0x07), (cell.attr & 0x80) != 0};
    }
    for (int x = 2; x <= kColumns; ++x) {
      if (!rightToLeft(frame.at(x, y).glyph)) continue;
      if (!rightToLeft(frame.at(x - 1, y).glyph)) frame.at(x - 1, y).ltrOverride = true;
      break;
    }
  }
  return frame;
}

Look eraseBlankFor(const Frame& want, int y) {
  std::array<int, 8> spaces{};
  for (int x = 1; x <= kColumns; ++x) {
    const Look& look = want.at(x, y);
    if (erasable(look) && look.bg >= 0 && look.bg < 8) ++spaces[look.bg];
  }
  // A tie goes to the lower colour number, since max_element returns the first maximum; a row
  // without erasable cells takes column 1's background.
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
    // The default background -1 equals no VGA background, so without the pen's fill inCost is the
    // whole row.
    in[y] =
        cost.filledInPen ? eraseBlankFor(want, y) : Look{U' ', kDefaultColor, kDefaultColor, false};
    inCost[y] = changesAgainst(want, y, in[y]);
  }
  std::optional<Scroll> best;
  int bestGain = 0;
  for (bool up : {true, false}) {
    for (int top = up ? 2 : 1; top < rows; ++top) {
      int changed = changedCells[top];
      for (int bottom = top + 1; bottom <= rows; ++bottom) {
        // A larger bottom would still include this row that did not move, so this top is finished.
        if (up ? !movedUp[bottom - 1] : !movedDown[bottom]) break;
        changed += changedCells[bottom];
        int entering = up ? bottom : top;
        // With 200 changed cells in the region, 30 to write in the entering row and a region cost
        // of 40, the gain is 130.
        int gain = changed - inCost[entering] - cost.region;
        // A scroll that merely breaks even is not taken, as bestGain starts at 0; equal gains go
        // to the region with fewer rows.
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
  auto row = [&shown](int y) { return shown.cells.begin() + (y - 1) * kColumns; };
  if (scroll.up) {
    std::copy(row(scroll.top + 1), row(scroll.bottom + 1), row(scroll.top));
  } else {
    // Copies from the end because the target overlaps the rows below top; a forward copy would
    // repeat the top row all the way down.
    std::copy_backward(row(scroll.top), row(scroll.bottom), row(scroll.bottom + 1));
  }
  int in = scroll.up ? scroll.bottom : scroll.top;
  std::fill(row(in), row(in + 1), scroll.in);
}

}  // namespace pc
