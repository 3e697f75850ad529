/*
 * Checks how screen contents become frames of looks and how two frames are compared to find what
 * needs painting. Video cells turn into looks through frameOf(), looksSame() decides whether two
 * looks appear alike, and FrameDiff applies that to a wanted and a shown frame. The rule running
 * through the tests is that a blank's foreground counts only under the cursor, so the cursor
 * position is part of a diff. Rows and columns count from 1, while a RowSet counts rows from 0.
 */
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
  // The terminal's default colours never count as equal to a numbered background, even for a
  // blank.
  EXPECT_FALSE(pc::looksSame(blank, Look{U' ', pc::kDefaultColor, pc::kDefaultColor}, false));
}

TEST(FrameDiff, FrameOfVideoJoinsEachCellWithItsRightNeighbour) {
  Video v;
  // Since 7 and 256 share no factor, i * 7 % 256 runs through all byte values in 256 cells; the
  // attributes do the same, and the 2000 cells cover both.
  for (int i = 0; i < pc::kColumns * pc::kRows; ++i) {
    v.cells[i] = {static_cast<std::uint8_t>(i * 7 % 256), static_cast<std::uint8_t>(i % 256)};
  }
  Frame f = pc::frameOf(v, true);
  for (int y = 1; y <= pc::kRows; ++y) {
    for (int x = 1; x <= pc::kColumns; ++x) {
      // Column 80 has no right neighbour and is joined as if a space followed, not with the first
      // cell of the next row.
      std::uint8_t right = x < pc::kColumns ? v.at(x + 1, y).ch : std::uint8_t{' '};
      char32_t glyph = pc::joinedGlyph(v.at(x, y).ch, right);
      const Look& look = f.at(x, y);
      // Control codes, DEL and the range 0x80 to 0x9F must become blanks, because a terminal could
      // act on them instead of showing a glyph.
      EXPECT_EQ(look.glyph, glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0) ? U' ' : glyph);
      // An attribute splits into foreground (low four bits), background (the next three) and blink
      // (the top bit): 0x9E is foreground 14 on background 1, blinking.
      EXPECT_EQ(look.fg, v.at(x, y).attr & 0x0F);
      EXPECT_EQ(look.bg, (v.at(x, y).attr >> 4) & 0x07);
      EXPECT_EQ(look.blink, (v.at(x, y).attr & 0x80) != 0);
    }
  }
}

using pc::Cell;

// Letters and blanks share background 1, and each row has its own letter, so two different rows
// differ in their 60 letters and not in the blanks.
Frame rowsNumbered() {
  Video v;
  for (Cell& c : v.cells) c = {' ', 0x17};
  for (int y = 1; y <= pc::kRows; ++y) {
    for (int x = 1; x <= 60; ++x) v.at(x, y) = {static_cast<std::uint8_t>('A' + y), 0x1E};
  }
  return pc::frameOf(v, true);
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
  // The search includes the column it starts from, as the call from column 6 shows, and gives one
  // past the last column when the row has no further change.
  EXPECT_EQ(diff.nextChange(1, 3), 5);
  EXPECT_EQ(diff.nextChange(6, 3), 6);
  EXPECT_EQ(diff.nextChange(7, 3), pc::kColumns + 1);
  EXPECT_EQ(diff.nextChange(1, 4), 70);
  EXPECT_EQ(diff.nextChange(1, 25), pc::kColumns + 1);

  EXPECT_FALSE(pc::FrameDiff(shown, shown, 25, pc::Position{1, 1}).any());
  // This diff stands for an unknown screen: there is no shown frame, so the visible cells count as
  // changed, but row 25 still lies outside the 24 rows.
  pc::FrameDiff all = pc::FrameDiff::everything(24, pc::Position{1, 1});
  EXPECT_TRUE(all.changed(1, 1) && all.changed(80, 24));
  EXPECT_FALSE(all.changed(1, 25));
}

// Rows left as the terminal shows them (held back) have no changed cell, known frame or not.
TEST(FrameDiff, RowsLeftHaveNoChange) {
  Frame shown = rowsNumbered();
  Frame want = shown;
  want.at(5, 3).glyph = U'q';
  want.at(5, 4).glyph = U'q';
  pc::RowSet left;
  left.set(3 - 1);
  pc::FrameDiff diff(want, shown, 25, pc::Position{1, 1}, left);
  EXPECT_FALSE(diff.changed(5, 3));
  EXPECT_EQ(diff.nextChange(1, 3), pc::kColumns + 1);
  EXPECT_TRUE(diff.changed(5, 4));
  EXPECT_EQ(diff.left(), left);
  pc::FrameDiff all = pc::FrameDiff::everything(25, pc::Position{1, 1}, left);
  EXPECT_FALSE(all.changed(1, 3) || all.changed(80, 3));
  EXPECT_TRUE(all.changed(1, 2) && all.changed(1, 4));
  // The two changes are on rows 3 and 4; with both rows left, nothing remains to paint.
  left.set(4 - 1);
  EXPECT_FALSE(pc::FrameDiff(want, shown, 25, pc::Position{1, 1}, left).any());
}

// How rows compare: with the row above or below, and with a row of one blank.
TEST(FrameDiff, RowsAgainstRows) {
  Frame shown = rowsNumbered();
  Frame want = shown;
  for (int x = 1; x <= pc::kColumns; ++x) want.at(x, 7) = shown.at(x, 8);
  EXPECT_EQ(pc::rowChanges(want, 7, shown, 8), 0);
  EXPECT_EQ(pc::rowChanges(want, 7, shown, 7), 60);  // the letters; the blanks are alike
  Look blank{U' ', 0, 1, false};
  EXPECT_EQ(pc::rowChanges(want, 7, blank), 60) << "a blank's foreground does not show";
}

}  // namespace
