/*
 * Checks how teletype output wraps, moves the cursor and scrolls on a screen of 80 columns and 25
 * rows counted from 1; each test places the cursor on a fresh Video, then reads back cells and
 * cursor.
 */
#include "pc/display/video.hpp"

#include <gtest/gtest.h>

namespace {

using pc::Cell;
using pc::Video;

TEST(Video, TeletypeWritesAtCursorInCurrentAttribute) {
  Video v;
  v.attr = 0x1F;
  v.cursorX = 79;
  v.cursorY = 3;
  for (char c : "ab\n") {
    // The loop over the literal also reaches its terminating NUL, which must not be written.
    if (c) v.teletype(static_cast<std::uint8_t>(c));
  }
  EXPECT_EQ(v.at(79, 3), (Cell{'a', 0x1F}));
  EXPECT_EQ(v.at(80, 3), (Cell{'b', 0x1F}));
  // The wrap put the cursor on column 1 of row 4; "\n" then moved it down only.
  EXPECT_EQ(v.cursorX, 1);
  EXPECT_EQ(v.cursorY, 5);
}

TEST(Video, NewlineOnBottomRowScrollsWithBlankRowInCurrentAttribute) {
  Video v;
  v.at(1, 2) = Cell{'x', 0x4E};
  v.cursorX = 7;
  v.cursorY = 25;
  v.attr = 0x60;
  v.teletype('\n');
  EXPECT_EQ(v.at(1, 1), (Cell{'x', 0x4E}));
  EXPECT_EQ(v.at(80, 25), (Cell{' ', 0x60}));
  EXPECT_EQ(v.cursorX, 7);
  EXPECT_EQ(v.cursorY, 25);
}

TEST(Video, WritingTheLastCellScrolls) {
  Video v;
  v.cursorX = 80;
  v.cursorY = 25;
  v.teletype('z');
  // The z went to row 25; wrapping past column 80 there scrolled it up to row 24.
  EXPECT_EQ(v.at(80, 24).ch, 'z');
  EXPECT_EQ(v.at(80, 25).ch, ' ');
  EXPECT_EQ(v.cursorX, 1);
  EXPECT_EQ(v.cursorY, 25);
}

}  // namespace
