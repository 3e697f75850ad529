#include "screen/cell_writer.hpp"

#include <gtest/gtest.h>

#include "screen/console.hpp"
#include "screen/interrupts.hpp"
#include "support/memory_machine.hpp"

namespace {

TEST(CellWriter, WritesOneCellAtTheCursorAndNothingElse) {
  struct Case {
    int x, y;
    char ch;
  } cases[] = {{1, 1, 'A'}, {80, 25, 'Z'}, {80, 25, '\n'}, {40, 12, '\x07'}, {80, 1, '\xDB'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " byte " << int(c.ch));
    pc::Video& v = testsupport::bootMemoryMachine().video();
    v.cells.fill(pc::Cell{'.', 0x07});
    v.attr = 0x1F;
    varmotis::gotoxy(c.x, c.y);
    const pc::Video before = v;
    varmotis::chWrite(c.ch, 0x174);  // only the low byte counts
    pc::Video expected = before;
    expected.at(c.x, c.y) = pc::Cell{static_cast<std::uint8_t>(c.ch), 0x74};
    // A control byte is kept as a glyph, the screen never scrolls, the cursor and
    // the current attribute stay.
    EXPECT_EQ(v.cells, expected.cells);
    EXPECT_EQ(v.cursorX, c.x);
    EXPECT_EQ(v.cursorY, c.y);
    EXPECT_EQ(v.attr, 0x1F);
  }
}

TEST(CellWriter, VideoServiceRepeatsCxTimesWithoutMovingTheCursor) {
  pc::Video& v = testsupport::bootMemoryMachine().video();
  varmotis::gotoxy(79, 25);
  varmotis::REGS r{};
  r.h.ah = 9;
  r.h.al = 'q';
  r.h.bl = 0x70;
  r.x.cx = 5;  // runs off the end of the screen: the rest is dropped
  varmotis::int86(0x10, &r, &r);
  EXPECT_EQ(v.at(79, 25), (pc::Cell{'q', 0x70}));
  EXPECT_EQ(v.at(80, 25), (pc::Cell{'q', 0x70}));
  EXPECT_EQ(v.at(1, 1), (pc::Cell{}));
  EXPECT_EQ(v.cursorX, 79);
}

}  // namespace
