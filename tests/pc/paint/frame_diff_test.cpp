#include "pc/paint/frame_diff.hpp"

#include <gtest/gtest.h>

#include "pc/display/glyphs.hpp"

namespace {

using pc::Frame;
using pc::Look;
using pc::Video;

TEST(FrameDiff, LooksOfABlankIgnoreItsForegroundButUnderTheCursor) {
  Look blank{U' ', 4, 1, false};
  Look otherFg{U' ', 0, 1, false};
  EXPECT_TRUE(pc::looksSame(blank, otherFg, false));
  EXPECT_FALSE(pc::looksSame(blank, otherFg, true));
  Look letter{U'x', 4, 1, false};
  EXPECT_FALSE(pc::looksSame(letter, Look{U'x', 0, 1, false}, false));
  EXPECT_FALSE(pc::looksSame(blank, Look{U' ', 4, 2, false}, false));
  EXPECT_FALSE(pc::looksSame(blank, Look{U' ', 4, 1, true}, false));
  EXPECT_FALSE(pc::looksSame(blank, Look{U' ', pc::kDefaultColor, pc::kDefaultColor}, false));
}

TEST(FrameDiff, FrameOfVideoJoinsEachCellWithItsRightNeighbour) {
  Video v;
  for (int i = 0; i < pc::kColumns * pc::kRows; ++i) {
    v.cells[i] = {static_cast<std::uint8_t>(i * 7 % 256), static_cast<std::uint8_t>(i % 256)};
  }
  Frame f = pc::frameOf(v, true);
  for (int y = 1; y <= pc::kRows; ++y) {
    for (int x = 1; x <= pc::kColumns; ++x) {
      std::uint8_t right = x < pc::kColumns ? v.at(x + 1, y).ch : std::uint8_t{' '};
      char32_t glyph = pc::joinedGlyph(v.at(x, y).ch, right);
      const Look& look = f.at(x, y);
      EXPECT_EQ(look.glyph, glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0) ? U' ' : glyph);
      EXPECT_EQ(look.fg, v.at(x, y).attr & 0x0F);
      EXPECT_EQ(look.bg, (v.at(x, y).attr >> 4) & 0x07);
      EXPECT_EQ(look.blink, (v.at(x, y).attr & 0x80) != 0);
    }
  }
}

using pc::Cell;

Frame rowsNumbered() {
  Video v;
  for (Cell& c : v.cells) c = {' ', 0x17};
  for (int y = 1; y <= pc::kRows; ++y) {
    for (int x = 1; x <= 60; ++x) v.at(x, y) = {static_cast<std::uint8_t>('A' + y), 0x1E};
  }
  return pc::frameOf(v, true);
}

TEST(FrameDiff, RowsMovedOneRowAreFoundAndApplied) {
  Frame shown = rowsNumbered();
  for (bool up : {true, false}) {
    for (bool filledInPen : {true, false}) {
      SCOPED_TRACE(std::string(up ? "up" : "down") + (filledInPen ? ", in pen" : ", default"));
      Frame want = shown;
      // Rows 6..15 move; the one that comes in is blank in the background.
      for (int y = 6; y <= 15; ++y) {
        int from = up ? y + 1 : y - 1;
        for (int x = 1; x <= pc::kColumns; ++x) {
          want.at(x, y) = (up ? y == 15 : y == 6) ? Look{U' ', 7, 1, false} : shown.at(x, from);
        }
      }
      auto scroll = pc::bestScroll(want, shown, 25, {40, filledInPen});
      ASSERT_TRUE(scroll.has_value());
      EXPECT_EQ(scroll->top, 6);
      EXPECT_EQ(scroll->bottom, 15);
      EXPECT_EQ(scroll->up, up);
      EXPECT_EQ(scroll->in.bg, filledInPen ? 1 : pc::kDefaultColor);
      Frame after = shown;
      pc::applyScroll(*scroll, after);
      for (int y = 1; y <= pc::kRows; ++y) {
        bool entering = y == (up ? 15 : 6);
        for (int x = 1; x <= pc::kColumns; ++x) {
          EXPECT_EQ(pc::looksSame(want.at(x, y), after.at(x, y), false), !entering || filledInPen)
              << x << "," << y;
        }
      }
    }
  }
}

TEST(FrameDiff, NoScrollWhenItSavesNothing) {
  Frame shown = rowsNumbered();
  Frame want = shown;
  for (int x = 1; x <= 3; ++x) want.at(x, 10) = Look{U'z', 2, 1, false};
  EXPECT_FALSE(pc::bestScroll(want, shown, 25, {}).has_value());
  // Row 1 never scrolls off the top.
  want = shown;
  for (int y = 1; y < 25; ++y) {
    for (int x = 1; x <= pc::kColumns; ++x) want.at(x, y) = shown.at(x, y + 1);
  }
  auto scroll = pc::bestScroll(want, shown, 25, {});
  ASSERT_TRUE(scroll.has_value());
  EXPECT_GE(scroll->top, 2);
}

// Which cells look changed: a letter, a background, a blank's foreground only under the
// cursor, rows past the visible ones never.
TEST(FrameDiff, ChangedCellsAndTheNextChangeOnARow) {
  Frame shown = rowsNumbered();
  Frame want = shown;
  want.at(5, 3).glyph = U'q';
  want.at(6, 3).bg = 4;
  want.at(70, 3).fg = 3;  // a blank: its foreground does not show
  want.at(70, 4).fg = 3;  // the same, under the cursor
  want.at(9, 25).glyph = U'q';
  pc::FrameDiff diff(want, shown, 24, pc::Position{70, 4});
  EXPECT_TRUE(diff.any());
  const struct {
    int x, y;
    bool changed;
  } cells[] = {{5, 3, true},  {6, 3, true},   {7, 3, false}, {70, 3, false},
               {70, 4, true}, {9, 25, false}, {1, 1, false}};
  for (const auto& c : cells) EXPECT_EQ(diff.changed(c.x, c.y), c.changed) << c.x << "," << c.y;
  EXPECT_EQ(diff.nextChange(1, 3), 5);
  EXPECT_EQ(diff.nextChange(6, 3), 6);
  EXPECT_EQ(diff.nextChange(7, 3), pc::kColumns + 1);
  EXPECT_EQ(diff.nextChange(1, 4), 70);
  EXPECT_EQ(diff.nextChange(1, 25), pc::kColumns + 1);

  EXPECT_FALSE(pc::FrameDiff(shown, shown, 25, pc::Position{1, 1}).any());
  pc::FrameDiff all = pc::FrameDiff::everything(24);
  EXPECT_TRUE(all.changed(1, 1) && all.changed(80, 24));
  EXPECT_FALSE(all.changed(1, 25));
}

}  // namespace
