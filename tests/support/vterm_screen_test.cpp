/*
 * Feeds escape sequences to a small emulated terminal and checks what its cells, colours, cursor
 * and counters report. Each test builds its own screen, and later feeds carry on from the state
 * earlier ones left. Columns and rows count from 1.
 */
#include "support/vterm_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Rgb;
using testsupport::VtermScreen;

TEST(VtermScreen, SnapshotsAtEachFrameEndEvenWhenSplit) {
  VtermScreen screen(3, 10);
  std::vector<std::string> rows;
  auto snapshot = [&](int frame) { rows.push_back(std::to_string(frame) + screen.rowText(1)); };
  // This chunk stops two bytes into the three-byte smiley and the next one inside an escape
  // sequence, so neither completes a frame.
  EXPECT_EQ(screen.feedFrames("\x1b[?2026ha\xE2\x98", snapshot), 0);
  EXPECT_EQ(screen.feedFrames("\xBA\x1b[?20", snapshot), 0);
  // The second frame end counts although no new begin precedes it.
  EXPECT_EQ(screen.feedFrames("26lb\x1b[?2026l\x1b[?2026", snapshot), 2);
  EXPECT_EQ(screen.frames(), 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "1a\u263A        ");  // the split smiley arrived whole, "b" not yet
  EXPECT_EQ(rows[1], "2a\u263Ab       ");
  EXPECT_EQ(screen.glyph(2, 1), U'\u263A');
  EXPECT_EQ(screen.glyph(9, 3), U' ');
}

TEST(VtermScreen, ColoursReadBackThroughTheVgaPalette) {
  VtermScreen screen(2, 10);
  // b sets no background, so it keeps 3; 130 is 16 + 3*36 + 1*6 + 0, cube levels AF, 5F and 00.
  screen.feed("\x1b[31;43ma\x1b[94;5mb\x1b[0;38;5;130;48;2;1;2;3mc\x1b[0md");
  struct Case {
    int col;
    Rgb fg, bg;
    int fgIndex, bgIndex;
    bool blink;
  } cases[] = {
      {1, {0xAA, 0, 0}, {0xAA, 0x55, 0}, 1, 3, false},
      {2, {0x55, 0x55, 0xFF}, {0xAA, 0x55, 0}, 12, 3, true},
      {3, {0xAF, 0x5F, 0}, {1, 2, 3}, 130, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    EXPECT_EQ(screen.fg(c.col, 1), c.fg);
    EXPECT_EQ(screen.bg(c.col, 1), c.bg);
    EXPECT_EQ(screen.fgIndex(c.col, 1), c.fgIndex);
    EXPECT_EQ(screen.bgIndex(c.col, 1), c.bgIndex);
    EXPECT_EQ(screen.blink(c.col, 1), c.blink);
  }
  // After the reset d has the default colours, reported as -2, while -1 above marks a direct RGB
  // colour.
  EXPECT_EQ(screen.fgIndex(4, 1), -2);
  EXPECT_EQ(screen.bgIndex(4, 1), -2);
}

TEST(VtermScreen, TracksAlternateScreenCursorBellAndScrolling) {
  VtermScreen screen(3, 10);
  screen.feed("normal");
  screen.feed("\x1b[?1049h\x1b[?25l\x1b[H\x1b[2Jalt\a");
  EXPECT_TRUE(screen.altScreen());
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(screen.text(), "alt\n\n");
  EXPECT_EQ(screen.bells(), 1);
  screen.feed("\x1b[?1049l\x1b[?25h");
  EXPECT_FALSE(screen.altScreen());
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_TRUE(screen.contains("normal"));
  EXPECT_EQ(screen.cursorCol(), 7);
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.linesScrolledOff(), 0);
  // From row 1 of 3, two line feeds reach the bottom and the third scrolls one line off.
  screen.feed("\r\n\n\n");
  EXPECT_EQ(screen.linesScrolledOff(), 1);
}

}  // namespace
