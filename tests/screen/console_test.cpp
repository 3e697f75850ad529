/*
 * Checks the text-console calls by their effect on a machine held in memory: a test calls a
 * function such as gotoxy or cprintf, then reads the cells, cursor and attribute back from the
 * machine's video. The fixture boots the machine again before each of its tests, so the screen,
 * the attribute and the clock start fresh. The key and real-clock tests boot a machine of their
 * own, because they need typed input or real time. The fopen test uses a directory on disk instead
 * of the screen.
 */
#include "screen/console.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/memory_machine.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace varmotis;
using pc::Cell;

class Console : public ::testing::Test {
 protected:
  void SetUp() override { machine = &testsupport::bootMemoryMachine(); }
  pc::Video& video() { return machine->video(); }
  pc::Machine* machine = nullptr;
};

// The attribute byte holds the foreground in its low four bits and the background in bits 4 to 6.
// Setting the foreground keeps only the background bits, so 0xF7 with colour 2 gives 0x70 | 0x02 =
// 0x72. Setting the background keeps bit 7 and the foreground, so 0x87 with colour 6 gives 0x87 |
// 0x60 = 0xE7.
TEST_F(Console, TextColorAndBackgroundTouchOnlyTheirBits) {
  struct Case {
    std::uint8_t before;
    bool foreground;
    int color;
    std::uint8_t after;
  } cases[] = {
      {0x07, true, 15, 0x0F}, {0x17, true, 4, 0x14},  {0xF7, true, 2, 0x72},   // bit 7 cleared
      {0x07, false, 1, 0x17}, {0x74, false, 0, 0x04}, {0x87, false, 6, 0xE7},  // bit 7 stays
      {0x1F, false, 7, 0x7F}, {0x70, true, 0, 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "before 0x" << int(c.before) << " colour "
                                      << c.color << (c.foreground ? " fg" : " bg"));
    video().attr = c.before;
    c.foreground ? textcolor(c.color) : textbackground(c.color);
    EXPECT_EQ(video().attr, c.after);
  }
}

TEST_F(Console, ClrscrFillsWithCurrentAttributeAndHomesTheCursor) {
  gotoxy(40, 12);
  cprintf("x");
  textbackground(6);
  clrscr();
  // Background 6 over the foreground 7 of a fresh machine makes 0x67. ASSERT stops at the first
  // wrong cell instead of reporting up to 2000 of them.
  for (const Cell& cell : video().cells) ASSERT_EQ(cell, (Cell{' ', 0x67}));
  EXPECT_EQ(video().cursorX, 1);
  EXPECT_EQ(video().cursorY, 1);
}

TEST_F(Console, GotoxyIgnoresPositionsOffTheScreen) {
  struct Case {
    int x, y;
    bool moves;
  } cases[] = {{1, 1, true},  {80, 25, true}, {0, 5, false},   {81, 5, false},
               {5, 0, false}, {5, 26, false}, {-1, -1, false}, {40, 13, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    // Each case starts from (10, 10), which is no target in the table, so a refused move shows as
    // a cursor that stayed there.
    gotoxy(10, 10);
    gotoxy(c.x, c.y);
    EXPECT_EQ(video().cursorX, c.moves ? c.x : 10);
    EXPECT_EQ(video().cursorY, c.moves ? c.y : 10);
  }
}

TEST_F(Console, CprintfFormatsWrapsAndMovesDownOnNewline) {
  textbackground(1);
  textcolor(15);
  gotoxy(78, 3);
  // The result counts the characters produced, the newline included: "12ab", "\n" and "cd" make 7.
  // Starting at column 78, '1', '2' and 'a' fill the row and 'b' wraps to column 1 of row 4.
  EXPECT_EQ(cprintf("%d%s", 12, "ab\ncd"), 7);
  EXPECT_EQ(video().at(78, 3), (Cell{'1', 0x1F}));
  EXPECT_EQ(video().at(79, 3), (Cell{'2', 0x1F}));
  EXPECT_EQ(video().at(80, 3), (Cell{'a', 0x1F}));
  EXPECT_EQ(video().at(1, 4), (Cell{'b', 0x1F}));
  // "\n" only moves down one row, the column stays.
  EXPECT_EQ(video().at(2, 5), (Cell{'c', 0x1F}));
  EXPECT_EQ(video().at(3, 5), (Cell{'d', 0x1F}));
  EXPECT_EQ(video().cursorX, 4);
  EXPECT_EQ(video().cursorY, 5);
}

TEST_F(Console, CprintfBelowRow25ScrollsInTheCurrentAttribute) {
  gotoxy(1, 1);
  cprintf("top");
  gotoxy(1, 2);
  cprintf("second");
  textbackground(6);
  gotoxy(79, 25);
  // 'x' and 'y' fill columns 79 and 80 of the last row. Moving on from there scrolls the screen by
  // one row, so both end up in row 24 and 'z' opens the new row 25, whose remaining cells are
  // blanks in 0x67.
  cprintf("xyz");
  EXPECT_EQ(video().at(1, 1).ch, 's');  // row 2 moved up
  EXPECT_EQ(video().at(79, 24).ch, 'x');
  EXPECT_EQ(video().at(80, 24).ch, 'y');
  EXPECT_EQ(video().at(1, 25), (Cell{'z', 0x67}));
  EXPECT_EQ(video().at(2, 25), (Cell{' ', 0x67}));
}

TEST_F(Console, GettextPuttextRoundTripAndKeepTheCursor) {
  // Every cell holds its own column as the character and its row as the attribute, so a copied
  // cell tells where it came from.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      video().at(x, y) = Cell{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
  gotoxy(7, 7);
  // Three columns by two rows at two bytes a cell make 12 bytes; the second row therefore starts
  // at byte 6.
  std::array<std::uint8_t, 2 * 3 * 2> saved{};
  ASSERT_EQ(gettext(78, 24, 80, 25, saved.data()), 1);
  EXPECT_EQ(saved[0], 78);  // character first, then attribute, row by row
  EXPECT_EQ(saved[1], 24);
  EXPECT_EQ(saved[6], 78);
  EXPECT_EQ(saved[7], 25);
  ASSERT_EQ(puttext(1, 1, 3, 2, saved.data()), 1);
  EXPECT_EQ(video().at(1, 1), (Cell{78, 24}));
  EXPECT_EQ(video().at(3, 2), (Cell{80, 25}));
  EXPECT_EQ(video().at(4, 1), (Cell{4, 1}));
  EXPECT_EQ(video().cursorX, 7);
  EXPECT_EQ(video().cursorY, 7);
}

TEST_F(Console, GettextPuttextRefuseBadRectanglesAndCopyNothing) {
  struct Rect {
    int l, t, r, b;
  } bad[] = {{0, 1, 5, 5}, {1, 0, 5, 5}, {1, 1, 81, 5}, {1, 1, 5, 26}, {6, 1, 5, 5}, {1, 6, 5, 5}};
  for (const Rect& r : bad) {
    SCOPED_TRACE(::testing::Message() << r.l << "," << r.t << "," << r.r << "," << r.b);
    // Large enough for any rectangle in the table, so a copy made by mistake would change the 0xAB
    // filling rather than run past the buffer.
    std::vector<std::uint8_t> buffer(2 * 81 * 26, 0xAB);
    const pc::Video before = video();
    EXPECT_EQ(gettext(r.l, r.t, r.r, r.b, buffer.data()), 0);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(buffer.size(), 0xAB));
    EXPECT_EQ(puttext(r.l, r.t, r.r, r.b, buffer.data()), 0);
    EXPECT_EQ(video().cells, before.cells);
  }
}

// Without a terminal the keys are standard input's bytes, in order, until it ends.
TEST(ConsoleKeys, GetchGivesTypedKeysInOrder) {
  // The length is given because the input contains a zero byte, at which a view built from the
  // bare literal would end.
  testsupport::bootMemoryMachine(true, std::string_view("h\x00\x3B", 3));
  EXPECT_EQ(getch(), 'h');
  EXPECT_EQ(getch(), 0x00);
  EXPECT_EQ(getch(), 0x3B);
  EXPECT_EQ(getch(), -1);
}

TEST_F(Console, GetchWithoutTerminalOrInputGivesNoKey) {
  EXPECT_EQ(getch(), -1);  // no terminal, no standard input: no key can come
}

TEST_F(Console, DelayAndSleepLastTheirTime) {
  auto start = machine->now();
  delay(200);
  EXPECT_EQ(machine->now() - start, std::chrono::milliseconds(200));
  // Qualified because the C library has a sleep of its own. The argument is in seconds: 200 ms and
  // 2 s add up to the 2200 ms checked next.
  varmotis::sleep(2);
  EXPECT_EQ(machine->now() - start, std::chrono::milliseconds(2200));
}

// Real time can overrun a wait, so only the lower bound is checked, where the test above can ask
// for exact lengths.
TEST(ConsoleRealClock, DelayLastsAtLeastItsTime) {
  pc::Machine& machine = testsupport::bootMemoryMachine(false);
  auto start = std::chrono::steady_clock::now();
  delay(50);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  (void)machine;
}

}  // namespace

namespace {

// The driver probe's fopen reads and nothing else: a mode that writes would create
// or empty the file.
TEST(ConsoleFopen, OpensForReadingOnly) {
  testsupport::Sandbox dir(true);
  const std::string driver = dir.path() + "/vegaf.com";
  for (const char* mode : {"w", "a", "r+", "w+"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(varmotis::fopen(driver.c_str(), mode), nullptr);
    EXPECT_EQ(varmotis::fopen((dir.path() + "/new").c_str(), mode), nullptr);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/new"));
  // "w" and "w+" would have emptied the existing file, so its size is checked after all the
  // refused modes.
  EXPECT_GT(std::filesystem::file_size(driver), 0u);
  std::FILE* file = varmotis::fopen(driver.c_str(), "r");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // On Linux the C library's own fopen opens a directory for reading, so this refusal has to come
  // from the wrapper.
  EXPECT_EQ(varmotis::fopen(dir.path().c_str(), "r"), nullptr) << "a directory";
}

}  // namespace
