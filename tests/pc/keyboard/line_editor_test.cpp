/*
 * Feeds keys one at a time to a line editor over an in-memory screen, then checks the echoed
 * cells, the cursor and the line handed back. Each test builds a Fixture, which owns the screen
 * and starts the editor at a chosen cell; the editor writes into the same Video that the checks
 * read. A line lasts from start() to the step that ends it, so a test that goes on to another line
 * calls start() again first. takeLine() gives the text with a newline at its end, whichever key
 * ended it.
 */
#include "pc/keyboard/line_editor.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using pc::Cell;
using pc::LineEditor;
using Step = LineEditor::Step;

struct Fixture {
  pc::Video video;
  LineEditor editor;

  Fixture(int x, int y, std::uint8_t attr) {
    // Dots in an attribute that no test types in mark the cells the editor has left alone.
    video.cells.fill(Cell{'.', 0x70});
    video.cursorX = x;
    video.cursorY = y;
    video.attr = attr;
    editor.start(video);
  }
  // Feeds every key; returns the step after the last.
  Step type(const std::string& keys) {
    Step step = Step::kEditing;
    // The loop variable is unsigned so that a byte such as 0x81 stays 129; a plain char may be
    // signed and make it negative.
    for (unsigned char k : keys) step = editor.feed(k, video);
    return step;
  }
  std::string row(int y, int from, int to) const {
    std::string s;
    for (int x = from; x <= to; ++x) s += static_cast<char>(video.at(x, y).ch);
    return s;
  }
  void expectCursor(int x, int y) const {
    EXPECT_EQ(video.cursorX, x);
    EXPECT_EQ(video.cursorY, y);
  }
};

TEST(LineEditor, EchoesInTheCurrentAttributeAndEnterReturnsToTheStart) {
  Fixture f(10, 5, 0x1E);
  EXPECT_EQ(f.type("ab"), Step::kEditing);
  // Changing the attribute halfway shows that it is read from the screen at each key, not kept
  // from start().
  f.video.attr = 0x4F;
  f.type("\x81 ");
  EXPECT_EQ(f.video.at(10, 5), (Cell{'a', 0x1E}));
  EXPECT_EQ(f.video.at(11, 5), (Cell{'b', 0x1E}));
  EXPECT_EQ(f.video.at(12, 5), (Cell{0x81, 0x4F}));
  EXPECT_EQ(f.video.at(13, 5), (Cell{' ', 0x4F}));
  EXPECT_EQ(f.video.at(14, 5), (Cell{'.', 0x70}));
  f.expectCursor(14, 5);
  EXPECT_EQ(f.type("\r"), Step::kLine);
  f.expectCursor(10, 5);
  EXPECT_EQ(f.row(5, 10, 14), "ab\x81 .");
  EXPECT_EQ(f.editor.takeLine(), "ab\x81 \n");
}

TEST(LineEditor, LineFeedEndsTheLineToo) {
  Fixture f(1, 1, 0x07);
  EXPECT_EQ(f.type("7\n"), Step::kLine);
  EXPECT_EQ(f.editor.takeLine(), "7\n");
  f.editor.start(f.video);
  EXPECT_EQ(f.type("\r"), Step::kLine);
  EXPECT_EQ(f.editor.takeLine(), "\n");
}

TEST(LineEditor, BackspaceErasesInTheCurrentAttribute) {
  Fixture f(10, 5, 0x1E);
  f.type("abc");
  f.video.attr = 0x20;
  f.type("\b");
  EXPECT_EQ(f.video.at(12, 5), (Cell{' ', 0x20}));
  EXPECT_EQ(f.video.at(11, 5), (Cell{'b', 0x1E}));
  f.expectCursor(12, 5);
  f.type("\b\b\b\b");  // past the start: nothing more happens
  // Columns 10 to 12 are blank and the dots at 9 and 13 remain, so the two surplus backspaces
  // wrote nothing left of the start.
  EXPECT_EQ(f.row(5, 9, 13), ".   .");
  f.expectCursor(10, 5);
  f.type("x\r");
  EXPECT_EQ(f.editor.takeLine(), "x\n");
}

TEST(LineEditor, BackspaceCrossesTheRowStartOfAWrappedLine) {
  // Two cells are left on row 3: a and b take columns 79 and 80, and c lands on column 1 of row 4.
  Fixture f(79, 3, 0x07);
  f.type("abc");
  EXPECT_EQ(f.row(3, 79, 80), "ab");
  EXPECT_EQ(f.video.at(1, 4).ch, 'c');
  f.expectCursor(2, 4);
  f.type("\b");
  f.expectCursor(1, 4);
  f.type("\b");
  f.expectCursor(80, 3);
  EXPECT_EQ(f.row(3, 79, 80), "a ");
  EXPECT_EQ(f.video.at(1, 4).ch, ' ');
  f.type("Z\r");
  f.expectCursor(79, 3);
  EXPECT_EQ(f.editor.takeLine(), "aZ\n");
}

TEST(LineEditor, AFullLineRingsTheBellAndDropsTheKey) {
  Fixture f(1, 1, 0x07);
  f.type(std::string(pc::kMaxLine, 'x'));
  EXPECT_FALSE(f.editor.takeBell());
  f.type("y");
  EXPECT_TRUE(f.editor.takeBell());
  EXPECT_FALSE(f.editor.takeBell());
  // The first 80 keys fill row 1 and the rest lie on row 2, with the cursor one past them. This
  // sum holds for a kMaxLine from 80 to 159.
  f.expectCursor(pc::kMaxLine - 80 + 1, 2);
  EXPECT_EQ(f.video.at(pc::kMaxLine - 80 + 1, 2).ch, '.');
  f.type("\bz");  // room again after an erase
  EXPECT_FALSE(f.editor.takeBell());
  EXPECT_EQ(f.type("\r"), Step::kLine);
  // The newline comes on top of kMaxLine characters and does not count towards the limit.
  EXPECT_EQ(f.editor.takeLine(), std::string(pc::kMaxLine - 1, 'x') + "z\n");
}

TEST(LineEditor, CtrlDEndsInputOnlyOnAnEmptyLine) {
  Fixture f(5, 5, 0x07);
  EXPECT_EQ(f.type("\x04"), Step::kEndOfInput);
  f.editor.start(f.video);
  // With a character on the line Ctrl-D does nothing; once the backspace has emptied it, the same
  // key ends the input.
  EXPECT_EQ(f.type("1\x04"), Step::kEditing);
  EXPECT_EQ(f.type("\b\x04"), Step::kEndOfInput);
  f.editor.start(f.video);
  EXPECT_EQ(f.type("2\x04\r"), Step::kLine);
  EXPECT_EQ(f.editor.takeLine(), "2\n");
}

TEST(LineEditor, ExtendedAndControlKeysAreIgnored) {
  Fixture f(1, 1, 0x07);
  // Scan codes of Up, Home, Del and F1 are printable bytes: they must not be echoed.
  const std::string keys = std::string("1") + '\0' + "H" + '\0' + "G" + '\0' + "S" + '\0' + ";" +
                           "\x01\x07\x09\x1b\x7f" + '\0' + "\x04" + "2";
  // Each 0 in the keys is appended as a char, since a literal passed as a C string would end
  // there. "\x04" and "2" are separate literals because a hex escape would swallow the 2.
  EXPECT_EQ(f.type(keys), Step::kEditing);
  f.expectCursor(3, 1);
  EXPECT_EQ(f.row(1, 1, 3), "12.");
  f.type("\r");
  EXPECT_EQ(f.editor.takeLine(), "12\n");
}

// The key before the line (the one that ended the intro) was the 0 of Down: its scan code
// comes first and types nothing, whatever it is; a line without one loses nothing.
TEST(LineEditor, AScanCodeLeftFromTheKeyBeforeTypesNothing) {
  for (char scan : {'P', '\x86', '1', '.'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(scan)));
    Fixture f(28, 12, 0x74);
    // The fixture has already started the editor without the flag; this second start replaces that
    // one.
    f.editor.start(f.video, true);
    EXPECT_EQ(f.type(std::string(1, scan) + "1.80\r"), Step::kLine);
    EXPECT_EQ(f.row(12, 28, 32), "1.80.");
    EXPECT_EQ(f.editor.takeLine(), "1.80\n");
  }
  Fixture f(28, 12, 0x74);
  f.editor.start(f.video, false);
  f.type("P\r");
  EXPECT_EQ(f.editor.takeLine(), "P\n");
}

TEST(LineEditor, ScrollingAtTheBottomMovesTheStartUp) {
  struct Case {
    int x, y;
    std::size_t length;
    int startY;  // where the line's start is once it is typed
  };
  // Scrolls are counted by wraps at row 25. From column 75, ten keys put six on the row and four
  // on the next, so one scroll moves the start to 24. A key in column 80 scrolls at once. From
  // column 79, 83 keys split 2 + 80 + 1, which is two scrolls and row 23.
  const Case cases[] = {{75, 25, 10, 24},
                        {80, 25, 1, 24},
                        {1, 25, pc::kMaxLine, 24},
                        {79, 25, 83, 23},
                        {75, 24, 10, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " length " << c.length);
    Fixture f(c.x, c.y, 0x07);
    f.video.at(1, 1).ch = 'T';
    std::string text;
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    f.type(text);
    // The letters repeat after 26, but the cell one row below the start holds index 80, a c, so a
    // start off by one row is noticed.
    EXPECT_EQ(f.video.at(c.x, c.startY).ch, 'a');
    // Erasing all of it walks back to the moved start.
    f.type(std::string(c.length, '\b'));
    f.expectCursor(c.x, c.startY);
    EXPECT_EQ(f.video.at(c.x, c.startY).ch, ' ');
    f.type("q\r");
    f.expectCursor(c.x, c.startY);
    EXPECT_EQ(f.editor.takeLine(), "q\n");
  }
}

}  // namespace
