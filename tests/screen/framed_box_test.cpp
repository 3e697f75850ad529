#include "screen/framed_box.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/console.hpp"
#include "support/memory_machine.hpp"

namespace {

using varmotis::DrawBox;

// 14 + 4 * 16 = 78, which is 0x4E; the tests that compare pictures must pass these two colours, or
// the frame shows as '?'.
constexpr std::uint8_t kBoxAttr = 0x4E;  // borderC 14 on backgC 4
constexpr std::uint8_t kBackground = 0x07;

// Shows a window of the screen: '.' untouched background, '#' a shadow cell, a
// frame byte as itself when it carries the box attribute, '?' anything else.
std::vector<std::string> window(const pc::Video& v, int x1, int y1, int x2, int y2) {
  std::vector<std::string> rows;
  for (int y = y1; y <= y2; ++y) {
    std::string row;
    for (int x = x1; x <= x2; ++x) {
      const pc::Cell& c = v.at(x, y);
      if (c == pc::Cell{'.', kBackground})
        row += '.';
      else if (c == pc::Cell{0xDB, 0x00})
        row += '#';
      else if (c.attr == kBoxAttr)
        row += static_cast<char>(c.ch);
      else
        row += '?';
    }
    rows.push_back(row);
  }
  return rows;
}

class FramedBox : public ::testing::Test {
 protected:
  // Tests also call this themselves to get a clean screen between two drawings, so it must set up
  // everything they rely on.
  void SetUp() override {
    video = &testsupport::bootMemoryMachine().video();
    video->cells.fill(pc::Cell{'.', kBackground});
  }
  pc::Video* video = nullptr;
};

// Both corners of the window are inclusive, and expected has one string per screen row with one
// character per column.
struct BoxCase {
  const char* name;
  int x1, y1, x2, y2, shadow;
  int wx1, wy1, wx2, wy2;  // window to compare
  std::vector<std::string> expected;
};

TEST_F(FramedBox, DrawsFramesShadowsAndDegenerateShapes) {
  // The letters run ABC, DEF, GHI from top to bottom. Where edges coincide the later write wins: a
  // box one row high shows GHHI, one a column wide shows C, F, I. The shadow has a column at x2+1
  // from y1+1 down and a row at y2+1 from x1+1 to the right, so 4x3 at (10, 5) gets cells at
  // column 14 and row 8. With reversed corners the loops between them run zero times, which leaves
  // gaps and only one of the two shadow parts.
  const BoxCase cases[] = {
      {"4x3", 10, 5, 13, 7, 1, 10, 5, 14, 8, {"ABBC.", "DEEF#", "GHHI#", ".####"}},
      {"2 wide", 10, 5, 11, 7, 1, 10, 5, 12, 8, {"AC.", "DF#", "GI#", ".##"}},
      {"2 high", 10, 5, 13, 6, 1, 10, 5, 14, 7, {"ABBC.", "GHHI#", ".####"}},
      {"1 wide", 10, 5, 10, 7, 1, 10, 5, 11, 8, {"C.", "F#", "I#", ".#"}},
      {"1 high", 10, 5, 13, 5, 1, 10, 5, 14, 6, {"GHHI.", ".####"}},
      {"one cell", 10, 5, 10, 5, 1, 10, 5, 11, 6, {"I.", ".#"}},
      {"x reversed", 13, 5, 10, 7, 1, 10, 5, 14, 8, {"C..A.", "F#.D.", "I#.G.", ".#..."}},
      {"y reversed", 10, 7, 13, 5, 1, 10, 5, 14, 8, {"GHHI.", ".####", "ABBC.", "....."}},
      {"shadow 0", 10, 5, 13, 7, 0, 10, 5, 14, 8, {"ABBC.", "DEEF.", "GHHI.", "....."}},
      {"shadow 2", 10, 5, 13, 7, 2, 10, 5, 14, 8, {"ABBC.", "DEEF.", "GHHI.", "....."}},
      {"shadow -1", 10, 5, 13, 7, -1, 10, 5, 14, 8, {"ABBC.", "DEEF.", "GHHI.", "....."}},
      // Column 81 is off the screen: its shadow writes land on the cell last reached.
      {"at column 80", 77, 5, 80, 7, 1, 76, 5, 80, 8, {".ABBC", ".DEEF", ".GHH#", "..###"}},
      // Row 26 is off the screen: the bottom shadow row falls on (x2+1, 25).
      {"at row 25", 10, 23, 13, 25, 1, 9, 22, 14, 25, {"......", ".ABBC.", ".DEEF#", ".GHHI#"}},
      {"corner, no shadow",
       77,
       23,
       80,
       25,
       0,
       76,
       22,
       80,
       25,
       {".....", ".ABBC", ".DEEF", ".GHHI"}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    video->at(1, 1) = pc::Cell{'!', 0x07};  // would move up if anything scrolled
    // Nine bytes without a terminating zero, copied in because the literal has ten. The array is
    // writable since DrawBox may change the shape.
    char shape[9];
    std::memcpy(shape, "ABCDEFGHI", 9);
    EXPECT_EQ(DrawBox(c.x1, c.y1, c.x2, c.y2, 14, 4, shape, c.shadow), 0);
    EXPECT_EQ(window(*video, c.wx1, c.wy1, c.wx2, c.wy2), c.expected);
    EXPECT_EQ(std::memcmp(shape, "ABCDEFGHI", 9), 0) << "a non-blank shape stays as it is";
    EXPECT_EQ(video->at(1, 1).ch, '!');
  }
}

TEST_F(FramedBox, CursorEndsOnTheLastCellWritten) {
  char shape[9];
  std::memcpy(shape, "ABCDEFGHI", 9);
  DrawBox(10, 5, 13, 7, 14, 4, shape, 1);
  // With the shadow the last cell is its corner, (x2+1, y2+1); without it, the frame's own corner
  // (x2, y2).
  EXPECT_EQ(video->cursorX, 14);
  EXPECT_EQ(video->cursorY, 8);
  DrawBox(10, 5, 13, 7, 14, 4, shape, 0);
  EXPECT_EQ(video->cursorX, 13);
  EXPECT_EQ(video->cursorY, 7);
}

TEST_F(FramedBox, BlankShapeBecomesTheDoubleFrameForGood) {
  char shape[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const char doubleFrame[9] = {'\xC9', '\xCD', '\xBB', '\xBA', ' ', '\xBA', '\xC8', '\xCD', '\xBC'};
  DrawBox(10, 5, 12, 7, 14, 4, shape, 1);
  EXPECT_EQ(std::memcmp(shape, doubleFrame, 9), 0);
  // A copy, because SetUp wipes the screen that video points to; the second drawing must then
  // rebuild the same cells from the rewritten buffer alone.
  const pc::Video first = *video;
  SetUp();
  DrawBox(10, 5, 12, 7, 14, 4, shape, 1);  // the same buffer, now starting with C9
  EXPECT_EQ(video->cells, first.cells);
  EXPECT_EQ(window(*video, 10, 5, 12, 7),
            (std::vector<std::string>{"\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"}));
}

TEST_F(FramedBox, OnlyByteZeroDecidesAboutTheDoubleFrame) {
  char shape[9];
  // The blanks are drawn as spaces in the box colours, which the picture tells apart from the
  // untouched dots.
  std::memcpy(shape, "A  D E  I", 9);
  DrawBox(10, 5, 12, 7, 14, 4, shape, 0);
  EXPECT_EQ(std::memcmp(shape, "A  D E  I", 9), 0);
  EXPECT_EQ(window(*video, 10, 5, 12, 7), (std::vector<std::string>{"A  ", "D E", "  I"}));
}

TEST_F(FramedBox, ColourIsUnmaskedIntArithmeticLowByteWritten) {
  char shape[9];
  std::memcpy(shape, "ABCDEFGHI", 9);
  DrawBox(10, 5, 11, 6, 15, 17, shape, 0);  // 15 + 17 * 16 = 287 -> low byte 0x1F
  EXPECT_EQ(video->at(10, 5).attr, 0x1F);
  EXPECT_EQ(video->attr, kBackground) << "the current attribute stays";
}

}  // namespace
