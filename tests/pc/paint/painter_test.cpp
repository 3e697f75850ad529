#include "pc/paint/painter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pc/display/glyphs.hpp"
#include "pc/terminal/terminal.hpp"
#include "support/full_caps.hpp"
#include "support/terminfo_entry.hpp"
#include "support/utf8_text.hpp"
#include "support/vterm_screen.hpp"

namespace {

using pc::Cell;
using pc::ColorMode;
using pc::Painter;
using pc::TerminalCaps;
using pc::Video;
using testsupport::VtermScreen;

constexpr std::string_view kBegin = "\x1b[?2026h";
constexpr std::string_view kEnd = "\x1b[?2026l";
constexpr std::string_view kNoAutowrap = "\x1b[?7l";

const char* nameOf(ColorMode mode) {
  switch (mode) {
    case ColorMode::kTrueColor:
      return "truecolor";
    case ColorMode::k256:
      return "256";
    case ColorMode::k16:
      return "16";
  }
  return "?";
}

// What the terminal of type `term` can do, outside screen and tmux.
TerminalCaps capsOf(const char* term) {
  return pc::terminalCaps(pc::readTerminfo(term), {term, "", false, false});
}

bool near(testsupport::Rgb got, pc::Rgb want, int slack) {
  return std::abs(got.r - want.r) <= slack && std::abs(got.g - want.g) <= slack &&
         std::abs(got.b - want.b) <= slack;
}

// Every byte value and every attribute (blink included), attributes changing every 3 cells.
Video variedVideo() {
  Video v;
  for (int i = 0; i < pc::kColumns * pc::kRows; ++i) {
    v.cells[i] = Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 3 * 7 + 1)};
  }
  v.cursorX = 17;
  v.cursorY = 9;
  return v;
}

// How one terminal cell differs from the video cell, or "" when it shows it. `right` is the
// byte of the cell to its right, which chooses the glyph's form; under the resting cursor a
// blank's foreground shows too.
std::string mismatch(const VtermScreen& s, int x, int y, Cell cell, std::uint8_t right,
                     bool underCursor, ColorMode mode) {
  std::ostringstream why;
  char32_t glyph = cell.ch == 0 ? U' ' : pc::joinedGlyph(cell.ch, right);
  if (s.glyph(x, y) != glyph) why << " glyph U+" << std::hex << int(s.glyph(x, y)) << std::dec;
  int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
  // A blank shows no foreground: any will do, but under the cursor.
  bool drawn = (glyph != U' ' && glyph != U'\u00A0') || underCursor;
  int fgIndex = s.fgIndex(x, y), bgIndex = s.bgIndex(x, y);
  bool fgOk = true, bgOk = true;
  switch (mode) {
    case ColorMode::kTrueColor:
      fgOk = fgIndex == -1, bgOk = bgIndex == -1;
      break;
    case ColorMode::k256:
      fgOk = fgIndex == pc::nearest256(fg), bgOk = bgIndex == pc::nearest256(bg);
      break;
    case ColorMode::k16:
      fgOk = fgIndex >= 0 && fgIndex < 16, bgOk = bgIndex >= 0 && bgIndex < 8;
      break;
  }
  if (!bgOk || (drawn && !fgOk)) why << " colour indexes " << fgIndex << "/" << bgIndex;
  // The 256 colours are near the VGA ones; the other modes give them exactly.
  int slack = mode == ColorMode::k256 ? 10 : 0;
  if ((drawn && !near(s.fg(x, y), pc::vgaColor(fg), slack)) ||
      !near(s.bg(x, y), pc::vgaColor(bg), slack)) {
    why << " colours " << testsupport::toString(s.fg(x, y)) << " on "
        << testsupport::toString(s.bg(x, y));
  }
  if (s.blink(x, y) != ((cell.attr & 0x80) != 0)) why << " blink " << s.blink(x, y);
  if (s.bold(x, y)) why << " bold";
  return why.str();
}

// The terminal shows rows 1..rows of the video, cell for cell, and its cursor.
testing::AssertionResult shows(const VtermScreen& s, const Video& v, ColorMode mode, int rows) {
  testing::AssertionResult result = testing::AssertionFailure();
  int bad = 0;
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= pc::kColumns; ++x) {
      std::uint8_t right = x < pc::kColumns ? v.at(x + 1, y).ch : std::uint8_t{' '};
      bool underCursor = x == v.cursorX && y == v.cursorY;
      std::string why = mismatch(s, x, y, v.at(x, y), right, underCursor, mode);
      if (why.empty()) continue;
      if (++bad <= 5) {
        result << "cell " << x << "," << y << " (byte " << int(v.at(x, y).ch) << " attr "
               << int(v.at(x, y).attr) << "):" << why << "\n";
      }
    }
  }
  if (s.cursorCol() != v.cursorX || s.cursorRow() != v.cursorY) {
    ++bad;
    result << "cursor at " << s.cursorCol() << "," << s.cursorRow() << "\n";
  }
  if (s.linesScrolledOff() != 0) {
    ++bad;
    result << s.linesScrolledOff() << " lines scrolled off\n";
  }
  return bad == 0 ? testing::AssertionSuccess() : (result << bad << " mismatches");
}

// How a terminal with bce is cleared: the pen reset and set to the PC's black, which the erase
// fills the whole terminal with.
std::string clearIn(ColorMode mode) {
  const char* black = mode == ColorMode::kTrueColor ? "48;2;0;0;0"
                      : mode == ColorMode::k256     ? "48;5;16"
                                                    : "40";
  return std::string("\x1b[0;") + black + "m\x1b[2J";
}

// Every cell of the terminal outside the screen's 80 x `rows` cells from (left + 1, top + 1):
// a blank on the PC's black, as a monitor's border.
testing::AssertionResult blackAround(const VtermScreen& s, int left, int top, int rows) {
  for (int y = 1; y <= s.rows(); ++y) {
    for (int x = 1; x <= s.cols(); ++x) {
      if (x > left && x <= left + pc::kColumns && y > top && y <= top + rows) continue;
      if (s.glyph(x, y) != U' ' || s.bgIndex(x, y) == -2 ||
          !(s.bg(x, y) == testsupport::Rgb{0, 0, 0}) || s.blink(x, y)) {
        return testing::AssertionFailure()
               << "cell " << x << "," << y << ": U+" << std::hex << int(s.glyph(x, y)) << " on "
               << toString(s.bg(x, y)) << " (index " << std::dec << s.bgIndex(x, y) << ")";
      }
    }
  }
  return testing::AssertionSuccess();
}

// `shows` for a screen that stands `left` columns and `top` rows into the terminal.
testing::AssertionResult showsAt(VtermScreen& s, int left, int top, const Video& v, ColorMode mode,
                                 int rows) {
  s.viewFrom(left + 1, top + 1);
  testing::AssertionResult result = shows(s, v, mode, rows);
  s.viewFrom(1, 1);
  return result;
}

int count(std::string_view text, std::string_view part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct ModeCase {
  ColorMode mode;
  bool autowrap;  // off: a character after column 80 would overwrite it instead of wrapping
};
std::string label(ModeCase c) {
  return std::string(nameOf(c.mode)) + (c.autowrap ? "" : ", no autowrap");
}
const ModeCase kModes[] = {
    {ColorMode::kTrueColor, true},  {ColorMode::k256, true},  {ColorMode::k16, true},
    {ColorMode::kTrueColor, false}, {ColorMode::k256, false}, {ColorMode::k16, false},
};

TEST(Painter, FirstPaintShowsEveryCellInEachColourMode) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(label(c));
    VtermScreen screen;
    if (!c.autowrap) screen.feed(kNoAutowrap);
    Painter painter(testsupport::fullCaps(c.mode));
    Video video = variedVideo();
    std::string out;
    painter.paint(video, 25, out);

    EXPECT_EQ(out.rfind(std::string(kBegin) + clearIn(c.mode), 0), 0u);
    EXPECT_EQ(out.substr(out.size() - kEnd.size() - 7), "\x1b[9;17H" + std::string(kEnd));
    EXPECT_EQ(count(out, "2026"), 2);
    // Fed in small pieces, so sequences and the frame marker arrive split.
    int frames = 0;
    for (std::size_t at = 0; at < out.size(); at += 7) {
      frames += screen.feedFrames(std::string_view(out).substr(at, 7),
                                  [&](int) { EXPECT_TRUE(shows(screen, video, c.mode, 25)); });
    }
    EXPECT_EQ(frames, 1);
  }
}

// CSI sequences (parameters digits and ';') that end in `final`.
int countCsi(std::string_view text, char final) {
  int n = 0;
  for (auto at = text.find("\x1b["); at != std::string_view::npos;
       at = text.find("\x1b[", at + 1)) {
    auto end = text.find_first_not_of("0123456789;", at + 2);
    if (end != std::string_view::npos && text[end] == final) ++n;
  }
  return n;
}

// With bce the clear itself leaves the screen in the PC's black: its one erase and the cell
// under the cursor; without, the clear in the terminal's own colours and every blank written.
TEST(Painter, BlankScreenNeedsOneColourCodeAndAnEraseOrTheBlanksOfEachRow) {
  struct Case {
    bool erase;
    int erases;
    std::size_t maxBytes;
  } cases[] = {{true, 0, 60}, {false, 0, 2000 + 25 * 7 + 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.erase ? "erasing" : "not erasing");
    TerminalCaps caps = testsupport::fullCaps(ColorMode::kTrueColor);
    caps.backgroundErase = c.erase;
    Painter painter(caps);
    VtermScreen screen;
    Video video;
    std::string out;
    painter.paint(video, 25, out);
    screen.feed(out);
    EXPECT_TRUE(shows(screen, video, ColorMode::kTrueColor, 25));
    EXPECT_EQ(count(out, "m"), 2);  // the reset and the one pen
    EXPECT_EQ(countCsi(out, 'X') + countCsi(out, 'K'), c.erases);
    EXPECT_LE(out.size(), c.maxBytes);
  }
}

// Later paints, fed after the first, keep the terminal showing the video and stay small.
TEST(Painter, LaterPaintsSendOnlyWhatChanged) {
  struct Step {
    const char* what;
    std::function<void(Video&)> change;
    std::size_t maxBytes;
  };
  const Step steps[] = {
      {"nothing", [](Video&) {}, 0},
      {"blanks in a new foreground, which does not show",
       [](Video& v) {
         for (Cell& c : v.cells) {
           if (c.ch == ' ' || c.ch == 0x00 || c.ch == 0xFF) c.attr ^= 0x05;
         }
       },
       0},
      {"cursor only", [](Video& v) { v.cursorX = 7, v.cursorY = 5; }, 22},
      // Its left neighbour, an initial teh, keeps its form.
      {"one cell in a new colour",
       [](Video& v) {
         v.at(41, 12) = {'x', 0x1E};
       },
       72},
      {"typed at the cursor in the pen's colour: the cursor moves on by itself",
       [](Video& v) {
         v.at(7, 5) = {0x85, 0x1E};  // a Persian digit, as typed into a prompt
         v.cursorX = 8;
       },
       kBegin.size() + 3 + kEnd.size()},
      {"one cell elsewhere in the pen's colour",
       [](Video& v) {
         v.at(3, 20) = {'y', 0x1E};
       },
       40},
      {"the ends of rows, blink, the last cell",
       [](Video& v) {
         v.at(80, 5) = {'a', 0x9C};
         v.at(1, 6) = {'b', 0x9C};
         v.at(80, 25) = {0xDB, 0x47};
         v.at(2, 6) = {0x00, 0x1C};
       },
       200},
      {"a whole row",
       [](Video& v) {
         for (int x = 1; x <= 80; ++x) v.at(x, 14) = {'=', 0x70};
       },
       300},
      {"a row of blanks in a new background: one erase",
       [](Video& v) {
         for (int x = 1; x <= 80; ++x) v.at(x, 15) = {' ', 0x3E};
       },
       60},
      {"blank runs between glyphs, one blinking, one at the row's end",
       [](Video& v) {
         for (int x = 1; x <= 80; ++x) v.at(x, 16) = {' ', 0x50};
         v.at(30, 16) = {'A', 0x5F};
         v.at(31, 16) = {' ', 0xD0};
         v.at(60, 16) = {0xFF, 0x50};
       },
       110},
      {"the blanks' background back as it was, their foreground not",
       [](Video& v) {
         for (int x = 1; x <= 80; ++x) {
           v.at(x, 15) = variedVideo().at(x, 15);
           if (v.at(x, 15).ch == ' ') v.at(x, 15).attr ^= 0x03;
         }
       },
       2000},
  };
  for (ModeCase c : kModes) {
    VtermScreen screen;
    if (!c.autowrap) screen.feed(kNoAutowrap);
    Painter painter(testsupport::fullCaps(c.mode));
    Video video = variedVideo();
    std::string out;
    painter.paint(video, 25, out);
    screen.feed(out);
    for (const Step& step : steps) {
      SCOPED_TRACE(label(c) + ": " + step.what);
      step.change(video);
      out.clear();
      painter.paint(video, 25, out);
      EXPECT_LE(out.size(), step.maxBytes) << testing::PrintToString(out);
      if (step.maxBytes == 0) continue;
      EXPECT_EQ(screen.feedFrames(out, [](int) {}), 1);
      EXPECT_TRUE(shows(screen, video, c.mode, 25));
    }
  }
}

TEST(Painter, BlanksNeverChangeTheForeground) {
  Painter painter(testsupport::fullCaps(ColorMode::k256));
  VtermScreen screen;
  Video video;
  for (int i = 0; i < pc::kColumns * pc::kRows; ++i) {
    const std::uint8_t blanks[] = {' ', 0x00, 0xFF};
    video.cells[i] = Cell{blanks[i % 3], static_cast<std::uint8_t>(0x10 | (i % 16))};
  }
  std::string out;
  painter.paint(video, 25, out);
  screen.feed(out);
  EXPECT_TRUE(shows(screen, video, ColorMode::k256, 25));
  EXPECT_EQ(count(out, "38;5;"), 1);  // the default one after the reset is no VGA colour
}

// A framed box with a line of text and a shadow, rows top..top+4, over a brown background.
Video boxOverBrown(int top) {
  Video v;
  for (Cell& c : v.cells) c = {' ', 0x6E};
  for (int y = top; y < top + 5; ++y) {
    for (int x = 10; x <= 60; ++x) {
      bool edge = y == top || y == top + 4;
      v.at(x, y) = {static_cast<std::uint8_t>(edge ? 0xCD : x == 10 || x == 60 ? 0xBA : ' '), 0x1F};
    }
    v.at(61, y + 1) = {0xDB, 0x00};
  }
  for (int x = 11; x <= 61; ++x) v.at(x, top + 5) = {0xDB, 0x00};
  for (int i = 0; i < 20; ++i) v.at(20 + i, top + 2) = {static_cast<std::uint8_t>(0xA0 + i), 0x1E};
  v.cursorX = 40;
  v.cursorY = top + 2;
  return v;
}

TEST(Painter, ABoxMovedOneRowScrollsItsRegion) {
  struct Case {
    const char* what;
    int rows, from, to;
    std::size_t maxBytes;
  } cases[] = {
      {"up", 25, 12, 11, 60},
      {"down", 25, 8, 9, 60},
      {"up into row 1, which never scrolls off: the box's top is written", 25, 2, 1, 300},
      {"up from the last of 24 rows", 24, 19, 18, 60},
      {"down onto the last of 24 rows", 24, 18, 19, 60},
  };
  for (const Case& c : cases) {
    for (ModeCase m : kModes) {
      SCOPED_TRACE(std::string(c.what) + ", " + label(m));
      VtermScreen screen;
      if (!m.autowrap) screen.feed(kNoAutowrap);
      Painter painter(testsupport::fullCaps(m.mode));
      Video video = boxOverBrown(c.from);
      std::string out;
      painter.paint(video, c.rows, out);
      screen.feed(out);
      const char* below = "row 25 of a taller terminal";  // with 24 rows it must stay put
      if (c.rows == 24) screen.feed(std::string("\x1b[25H") + below);

      video = boxOverBrown(c.to);
      out.clear();
      painter.paint(video, c.rows, out);
      EXPECT_EQ(screen.feedFrames(out, [](int) {}), 1);
      EXPECT_TRUE(shows(screen, video, m.mode, c.rows));
      EXPECT_EQ(countCsi(out, 'r'), 2);  // the region, then the whole screen again
      EXPECT_LE(out.size(), c.maxBytes) << testing::PrintToString(out);
      if (c.rows == 24) {
        EXPECT_TRUE(screen.rowText(25).starts_with(below));
      }
    }
  }
}

// A screen of blanks in one colour (the exit's) is one erase of the whole screen, with bce, on a
// terminal of exactly the screen's size, whether the frame before it is known or not; elsewhere
// ED would fill more than the screen (its border is the PC's black), and the rows are erased
// one by one.
TEST(Painter, AScreenOfBlanksIsOneEraseOnATerminalOfItsSize) {
  Video blank;
  for (Cell& c : blank.cells) c = {' ', 0x1F};
  blank.cursorX = 1, blank.cursorY = 1;
  const struct {
    const char* what;
    int columns, rows;
    bool known;
    int erases;  // ED beside the clear's
    std::size_t maxBytes;
  } cases[] = {
      {"80x25, over a frame", 80, 25, true, 1, 60},
      {"80x25, the first paint", 80, 25, false, 1, 60},
      {"height unknown", 80, 0, true, 0, 2000},
      {"100 wide", 100, 25, true, 0, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VtermScreen screen(25, c.columns);
    Painter painter(testsupport::fullCaps(ColorMode::k256));
    painter.setColumns(c.columns);
    painter.setRows(c.rows);
    std::string out;
    if (c.known) {
      painter.paint(variedVideo(), 25, out);
      screen.feed(out);
    }
    out.clear();
    painter.paint(blank, 25, out);
    screen.feed(out);
    const int left = (c.columns - 80) / 2;
    EXPECT_TRUE(showsAt(screen, left, 0, blank, ColorMode::k256, 25));
    EXPECT_EQ(count(out, "\x1b[2J"), c.erases + (c.known ? 0 : 1)) << testing::PrintToString(out);
    EXPECT_LE(out.size(), c.maxBytes);
    EXPECT_TRUE(blackAround(screen, left, 0, 25));
  }
}

TEST(Painter, WithoutEraseNothingScrolls) {
  VtermScreen screen;
  TerminalCaps caps = TerminalCaps::safeSubset();
  caps.colorMode = ColorMode::kTrueColor;
  Painter painter(caps);
  Video video = boxOverBrown(12);
  std::string out;
  painter.paint(video, 25, out);
  screen.feed(out);
  video = boxOverBrown(11);
  out.clear();
  painter.paint(video, 25, out);
  screen.feed(out);
  EXPECT_TRUE(shows(screen, video, ColorMode::kTrueColor, 25));
  EXPECT_EQ(countCsi(out, 'r') + countCsi(out, 'X') + countCsi(out, 'S'), 0);
}

TEST(Painter, CursorOnlyChangeIsOneMoveInsideTheFrame) {
  Painter painter(testsupport::fullCaps(ColorMode::k16));
  Video video;
  video.at(80, 25) = {'x', 0x07};  // written, not erased
  std::string out;
  painter.paint(video, 25, out);
  video.cursorX = 80;
  video.cursorY = 25;
  out.clear();
  painter.paint(video, 25, out);
  EXPECT_EQ(out, std::string(kBegin) + "\x1b[25;80H" + std::string(kEnd));
}

TEST(Painter, WithTwentyFourRowsTheLastRowIsNeverSent) {
  Video video = variedVideo();
  Painter painter(testsupport::fullCaps(ColorMode::k256));
  VtermScreen small(24, 80);
  VtermScreen tall(25, 80);
  std::string out;
  painter.paint(video, 24, out);
  small.feed(out);
  tall.feed(out);
  EXPECT_TRUE(shows(small, video, ColorMode::k256, 24));  // row 24, column 80 did not scroll
  for (int x = 1; x <= 80; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(tall.glyph(x, 25), U' ');
    EXPECT_EQ(tall.bgIndex(x, 25), 16);  // as the clear left it, in the PC's black
  }

  video.at(5, 25) = {'z', 0x4F};
  out.clear();
  painter.paint(video, 24, out);
  EXPECT_EQ(out, "");

  // The terminal grew a row: everything goes again, row 25 included.
  out.clear();
  painter.paint(video, 25, out);
  tall.feed(out);
  EXPECT_TRUE(shows(tall, video, ColorMode::k256, 25));
}

TEST(Painter, BellRingsOnceInTheNextPaint) {
  Painter painter(testsupport::fullCaps(ColorMode::k16));
  VtermScreen screen;
  Video video;
  std::string out;
  painter.paint(video, 25, out);
  screen.feed(out);

  painter.bell();
  out.clear();
  painter.paint(video, 25, out);
  EXPECT_EQ(out, std::string(kBegin) + "\a" + std::string(kEnd));  // the cursor is there
  screen.feed(out);
  EXPECT_EQ(screen.bells(), 1);

  out.clear();
  painter.paint(video, 25, out);
  EXPECT_EQ(out, "");

  painter.bell();
  painter.bell();
  video.at(3, 3) = {'!', 0x07};
  out.clear();
  painter.paint(video, 25, out);
  screen.feed(out);
  EXPECT_EQ(screen.bells(), 2);
  EXPECT_LT(out.find("!"), out.find('\a'));  // cells first, then the bell, then the cursor
  EXPECT_LT(out.find('\a'), out.find("\x1b[H"));
}

TEST(Painter, InvalidateRepaintsOverGarbage) {
  for (ModeCase c : kModes) {
    SCOPED_TRACE(label(c));
    VtermScreen screen(30, 100);  // larger than the PC screen: the rest must be blank
    if (!c.autowrap) screen.feed(kNoAutowrap);
    Painter painter(testsupport::fullCaps(c.mode));
    Video video = variedVideo();
    std::string out;
    painter.paint(video, 25, out);
    screen.feed(out);

    std::string garbage = "\x1b[1;4;5;41;33m";
    for (int i = 0; i < 40; ++i) garbage += "\x1b[" + std::to_string(i % 30 + 1) + ";3Hgarbage ###";
    screen.feed(garbage);
    video.at(1, 1) = {'Q', 0x2A};
    painter.invalidate();
    out.clear();
    painter.paint(video, 25, out);
    EXPECT_EQ(out.rfind(std::string(kBegin) + clearIn(c.mode), 0), 0u);
    screen.feed(out);
    // Told nothing of the terminal's size, the painter puts the screen at its top-left; the
    // clear leaves the rest in the PC's black.
    EXPECT_TRUE(shows(screen, video, c.mode, 25));
    EXPECT_TRUE(blackAround(screen, 0, 0, 25));
  }
}

// Whitespace runs as one space: the notice as read, whatever its line breaks.
std::string words(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == ' ' || ch == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += ch;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The program's wordings, longest first, laid out for cols x rows.
pc::NoticeView notice(int cols, int rows) {
  static const std::string wordings[] = {
      "VARMOTIS needs a terminal of at least 80x24; this one is %s.",
      "VARMOTIS needs 80x24, not %s.", "Needs 80x24.", "80x24"};
  return pc::noticeView(wordings, cols, rows);
}

TEST(Painter, NoticeFitsTheSmallTerminal) {
  struct Case {
    int cols, rows;
    const char* reads;
  } cases[] = {
      {79, 24, "VARMOTIS needs a terminal of at least 80x24; this one is 79x24."},
      {60, 20, "VARMOTIS needs a terminal of at least 80x24; this one is 60x20."},
      {80, 10, "VARMOTIS needs a terminal of at least 80x24; this one is 80x10."},
      {20, 3, "VARMOTIS needs 80x24, not 20x3."},
      {12, 2, "Needs 80x24."},
      {5, 1, "80x24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    VtermScreen screen(c.rows, c.cols);
    // Without autowrap a line longer than the terminal would lose its end.
    screen.feed(std::string(kNoAutowrap) + "\x1b[44mold contents");
    Painter painter(testsupport::fullCaps(ColorMode::kTrueColor));
    std::string out;
    painter.paintNotice(notice(c.cols, c.rows), out);
    EXPECT_EQ(screen.feedFrames(out, [](int) {}), 1);
    EXPECT_EQ(words(screen.text()), c.reads);
    EXPECT_EQ(screen.linesScrolledOff(), 0);
    EXPECT_EQ(screen.bgIndex(c.cols, c.rows), -2);

    out.clear();
    painter.paintNotice(notice(c.cols, c.rows), out);
    EXPECT_EQ(out, "") << "the same notice again";
  }
}

TEST(Painter, NoticeInvalidatesAndRingsAPendingBell) {
  Painter painter(testsupport::fullCaps(ColorMode::k16));
  Video video;
  std::string out;
  painter.paint(video, 24, out);
  painter.bell();
  out.clear();
  painter.paintNotice(notice(60, 20), out);
  EXPECT_EQ(count(out, "\a"), 1);

  out.clear();
  painter.paintNotice(notice(70, 20), out);  // resized again, still too small
  EXPECT_EQ(count(out, "\a"), 0);
  EXPECT_NE(out.find("70x20"), std::string::npos);

  out.clear();
  painter.paint(video, 24, out);
  VtermScreen screen(24, 80);
  screen.feed("leftover notice");
  screen.feed(out);
  EXPECT_EQ(out.rfind(std::string(kBegin) + clearIn(ColorMode::k16), 0), 0u);
  EXPECT_TRUE(shows(screen, video, ColorMode::k16, 24));
}

// The frames of a session in miniature: a box over brown that slides up and back down (scrolls),
// typing and erasing in it, a row of blanks in a new background (an erase), the cursor resting
// on a blank in black on grey after red text, then every byte and attribute.
std::vector<Video> sessionFrames() {
  std::vector<Video> frames;
  for (int top : {12, 11, 10, 9, 10}) frames.push_back(boxOverBrown(top));
  Video v = frames.back();
  for (int x = 30; x < 36; ++x) v.at(x, 12) = {static_cast<std::uint8_t>(0xA8 + x % 7), 0x1E};
  v.cursorX = 36;
  frames.push_back(v);
  v.at(35, 12) = {' ', 0x1E};
  v.cursorX = 35;
  frames.push_back(v);
  for (int x = 1; x <= 80; ++x) v.at(x, 20) = {' ', 0x30};
  for (int x = 20; x < 30; ++x) v.at(x, 22) = {static_cast<std::uint8_t>('a' + x - 20), 0x74};
  v.at(30, 22) = {' ', 0x70};
  v.cursorX = 30, v.cursorY = 22;
  frames.push_back(v);
  frames.push_back(variedVideo());
  return frames;
}

TEST(Painter, EachTerminalTypeGetsTheSameFramesInWhatItsEntryHas) {
  testsupport::useSystemTerminfo();
  const char* const terms[] = {
      "xterm-256color", "xterm-kitty", "tmux-256color",         "screen",
      "linux",          "vt220",       "rxvt-unicode-256color", "varmotis-no-such-terminal"};
  for (const char* term : terms) {
    auto entry = testsupport::TerminfoEntry::load(term);
    ASSERT_EQ(entry.has_value(), std::string_view(term) != "varmotis-no-such-terminal") << term;
    TerminalCaps caps = capsOf(term);
    for (int width : {80, 100}) {
      SCOPED_TRACE(std::string(term) + ", " + std::to_string(width) + " columns");
      VtermScreen screen(25, width);
      Painter painter(caps);
      painter.setColumns(width);
      std::string all;
      int frame = 0;
      for (const Video& video : sessionFrames()) {
        SCOPED_TRACE("frame " + std::to_string(++frame));
        std::string out;
        painter.paint(video, 25, out);
        all += out;
        EXPECT_EQ(screen.feedFrames(out, [](int) {}), 1);
        const int left = (width - 80) / 2;
        EXPECT_TRUE(showsAt(screen, left, 0, video, caps.colorMode, 25));
        EXPECT_TRUE(blackAround(screen, left, 0, 25));
      }
      EXPECT_EQ(testsupport::unsupportedSequences(all, entry), std::vector<std::string>{});
    }
  }
}

// Whether the scrolls the slide's frames bring use what each entry offers.
TEST(Painter, RowsScrollWhereTheEntryHasARegionAndAWayToScrollIt) {
  testsupport::useSystemTerminfo();
  const struct {
    const char* term;
    bool scrolls;
  } cases[] = {{"xterm-256color", true}, {"xterm-kitty", true},
               {"linux", true},          {"vt220", true},
               {"screen", true},         {"varmotis-no-such-terminal", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    Painter painter(capsOf(c.term));
    std::string out;
    painter.paint(boxOverBrown(12), 25, out);
    out.clear();
    painter.paint(boxOverBrown(11), 25, out);
    EXPECT_EQ(countCsi(out, 'r') == 2, c.scrolls) << testing::PrintToString(out);
  }
}

// A cell's glyph depends on its right neighbour: when that changes, the cell is sent again.
TEST(Painter, ACellWhoseRightNeighbourChangesItsFormIsSentAgain) {
  int byte = -1, before = -1, after = -1;
  for (int b = 0x80; b < 0x100 && byte < 0; ++b) {
    for (int r = 0x80; r < 0x100 && byte < 0; ++r) {
      if (pc::joinedGlyph(b, r) != pc::joinedGlyph(b, ' ')) byte = b, before = ' ', after = r;
    }
  }
  if (byte < 0) GTEST_SKIP() << "no glyph depends on its neighbour";
  Video video;
  video.at(40, 5) = {static_cast<std::uint8_t>(byte), 0x07};
  video.at(41, 5) = {static_cast<std::uint8_t>(before), 0x07};
  for (ModeCase m : kModes) {
    SCOPED_TRACE(label(m));
    VtermScreen screen;
    Painter painter(testsupport::fullCaps(m.mode));
    Video v = video;
    std::string out;
    painter.paint(v, 25, out);
    screen.feed(out);
    v.at(41, 5).ch = static_cast<std::uint8_t>(after);
    out.clear();
    painter.paint(v, 25, out);
    screen.feed(out);
    EXPECT_TRUE(shows(screen, v, m.mode, 25));
    EXPECT_EQ(screen.glyph(40, 5), pc::joinedGlyph(byte, after));
  }
}

TEST(Painter, TheRestingCursorsBlankShowsItsOwnForeground) {
  for (ModeCase m : kModes) {
    SCOPED_TRACE(label(m));
    VtermScreen screen;
    Painter painter(testsupport::fullCaps(m.mode));
    Video v;
    for (Cell& c : v.cells) c = {' ', 0x70};
    for (int x = 10; x < 20; ++x) v.at(x, 8) = {'R', 0x74};  // red on grey
    v.cursorX = 20, v.cursorY = 8;
    std::string out;
    painter.paint(v, 25, out);
    screen.feed(out);
    EXPECT_TRUE(shows(screen, v, m.mode, 25));  // black at the cursor, not red
    v.cursorX = 5;
    v.at(20, 8) = {' ', 0x74};  // a blank in red, then the cursor moves on to a black one
    v.at(4, 8) = {'R', 0x74};
    out.clear();
    painter.paint(v, 25, out);
    screen.feed(out);
    EXPECT_TRUE(shows(screen, v, m.mode, 25));
  }
}

// Under tmux (bce, no ECH in its entry) a run of blanks that ends the row is erased by EL, but
// only on a terminal exactly 80 wide; elsewhere it is written.
TEST(Painter, WithoutEchARunToTheRowsEndIsErasedByElAt80Columns) {
  TerminalCaps caps = testsupport::fullCaps(ColorMode::k256);
  caps.eraseChars = false;
  for (int width : {80, 100}) {
    SCOPED_TRACE(width);
    VtermScreen screen(25, width);
    Painter painter(caps);
    painter.setColumns(width);
    Video video = variedVideo();
    std::string out;
    painter.paint(video, 25, out);
    screen.feed(out);
    for (int x = 21; x <= 80; ++x) video.at(x, 7) = {' ', 0x20};
    out.clear();
    painter.paint(video, 25, out);
    screen.feed(out);
    const int left = (width - 80) / 2;
    EXPECT_TRUE(showsAt(screen, left, 0, video, ColorMode::k256, 25));
    EXPECT_EQ(countCsi(out, 'K'), width == 80 ? 1 : 0) << testing::PrintToString(out);
    EXPECT_EQ(countCsi(out, 'X'), 0);
    EXPECT_TRUE(blackAround(screen, left, 0, 25));
  }
}

// A cell's glyph follows its right neighbour: a change beside a Persian letter resends that
// letter when its form changes, and only then.
TEST(Painter, ALetterIsResentWhenItsRightNeighbourChangesItsForm) {
  struct Step {
    const char* what;
    int x;
    std::uint8_t byte;
    bool leftResent;  // the letter at x - 1 is sent again
  };
  // Row 5 from column 10: initial beh, blank; the steps change column 11.
  const Step steps[] = {
      {"an initial beh beside it: it becomes medial", 11, 0x93, true},
      {"an initial teh instead: still medial", 11, 0x97, false},
      {"an alef, which does not join on its left: initial again", 11, 0x90, true},
      {"a Latin letter: still initial", 11, 'b', false},
      {"tatweel: medial", 11, 0x8B, true},
      {"column 80's letter has nothing to its right", 80, 0x92, false},
  };
  for (bool erase : {true, false}) {
    TerminalCaps caps = testsupport::fullCaps(ColorMode::kTrueColor);
    caps.backgroundErase = erase;
    Painter painter(caps);
    VtermScreen screen;
    Video video;
    for (Cell& c : video.cells) c = {' ', 0x17};
    video.at(10, 5) = {0x93, 0x1F};
    video.at(79, 5) = {0x93, 0x1F};
    std::string out;
    painter.paint(video, 25, out);
    screen.feed(out);
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(erase ? "erase: " : "no erase: ") + step.what);
      video.at(step.x, 5) = {step.byte, 0x1F};
      out.clear();
      painter.paint(video, 25, out);
      screen.feed(out);
      EXPECT_TRUE(shows(screen, video, ColorMode::kTrueColor, 25));
      std::string left;
      testsupport::appendUtf8(pc::joinedGlyph(video.at(step.x - 1, 5).ch, step.byte), left);
      EXPECT_EQ(out.find(left) != std::string::npos, step.leftResent)
          << testing::PrintToString(out);
    }
  }
}

// The erases in `out` (CSI n X, CSI K, CSI 2 J) taken out: what is left shows only the cells
// the painter wrote.
std::string withoutErases(std::string_view out) {
  std::string kept;
  for (std::size_t at = 0; at < out.size();) {
    if (out.substr(at, 2) == "\x1b[") {
      auto end = out.find_first_not_of("0123456789;", at + 2);
      if (end != std::string_view::npos && (out[end] == 'X' || out[end] == 'K' ||
                                            (out[end] == 'J' && out.substr(at, 4) == "\x1b[2J"))) {
        at = end + 1;
        continue;
      }
    }
    kept += out[at++];
  }
  return kept;
}

// Screens whose rows end in runs of blanks, each painted over the one before: the painter's
// erases have all their kinds of work to do.
std::vector<Video> blankRunScreens() {
  std::vector<Video> screens;
  Video v = variedVideo();
  for (int y = 1; y <= pc::kRows; ++y) {
    for (int x = 10 + y; x <= pc::kColumns; ++x) v.at(x, y) = {' ', 0x60};
  }
  v.cursorX = 80, v.cursorY = 3;  // in a run that ends the row
  screens.push_back(v);
  for (int y = 1; y <= pc::kRows; ++y) {
    for (int x = 40; x <= pc::kColumns; ++x) v.at(x, y) = {' ', 0x17};
  }
  v.cursorX = 50, v.cursorY = 7;  // in the middle of one
  screens.push_back(v);
  v.cursorX = 1, v.cursorY = 20;  // onto a blank an earlier paint erased
  for (int x = 1; x <= 30; ++x) v.at(x, 20) = {' ', 0x17};
  screens.push_back(v);
  v.cursorX = 45, v.cursorY = 8;  // moved alone
  screens.push_back(v);
  return screens;
}

TerminalCaps eraseCaps(bool ech, bool el) {
  TerminalCaps caps = testsupport::fullCaps(ColorMode::k256);
  caps.eraseChars = ech;
  caps.eraseLine = el;
  return caps;
}

// Many terminals draw the resting cursor in its cell's foreground, and some leave their own
// foreground in cells an erase cleared (Alacritty, foot): the cell under the cursor is written
// whatever the erases around it do.
TEST(Painter, TheCellUnderTheRestingCursorIsAlwaysWritten) {
  for (auto [ech, el] : {std::pair{true, true}, {true, false}, {false, true}}) {
    SCOPED_TRACE(std::string(ech ? "ECH " : "") + (el ? "EL" : ""));
    Painter painter(eraseCaps(ech, el));
    VtermScreen screen;
    screen.feed("\x1b[?7l" + std::string(80 * 25, 'Z'));  // what an erase would leave here
    for (const Video& v : blankRunScreens()) {
      std::string out;
      painter.paint(v, 25, out);
      screen.feed(withoutErases(out));
      EXPECT_EQ(screen.glyph(v.cursorX, v.cursorY), U' ')
          << "cursor at " << v.cursorX << "," << v.cursorY;
      EXPECT_EQ(screen.fgIndex(v.cursorX, v.cursorY),
                pc::nearest256(v.at(v.cursorX, v.cursorY).attr & 0x0F));
    }
  }
}

// Terminology's ECH that reaches its right edge clears one cell short of it: on a terminal 80
// wide no ECH reaches column 80. The frames still show every cell.
TEST(Painter, NoEchReachesTheRightEdgeOfAnEightyColumnTerminal) {
  for (auto [ech, el] : {std::pair{true, true}, {true, false}}) {
    SCOPED_TRACE(el ? "ECH and EL" : "ECH only");
    Painter painter(eraseCaps(ech, el));
    VtermScreen screen;
    for (const Video& v : blankRunScreens()) {
      std::string out;
      painter.paint(v, 25, out);
      std::string_view rest = out;
      while (!rest.empty()) {
        auto at = rest.find("\x1b[");
        auto end = at == std::string_view::npos ? at : rest.find_first_not_of("0123456789", at + 2);
        if (end == std::string_view::npos) {
          screen.feed(rest);
          break;
        }
        screen.feed(rest.substr(0, end + 1));
        if (rest[end] == 'X') {
          int count = end == at + 2 ? 1 : std::stoi(std::string(rest.substr(at + 2, end - at - 2)));
          EXPECT_LT(screen.cursorCol() + count - 1, 80)
              << "ECH " << count << " from column " << screen.cursorCol();
        }
        rest.remove_prefix(end + 1);
      }
      EXPECT_TRUE(shows(screen, v, ColorMode::k256, 25));
    }
  }
}

// A terminal that reorders right-to-left text by itself and ignores the BiDi modes: the first
// cell of each row with a Persian letter carries LEFT-TO-RIGHT OVERRIDE, which keeps the visual
// order, and is never left to an erase. Rows without a letter get none, nor does a frame held
// to ASCII.
TEST(Painter, TheFirstCellOfARowWithALetterCarriesTheOverride) {
  const std::string lro = "\xe2\x80\xad";
  for (bool erase : {true, false}) {
    SCOPED_TRACE(erase ? "erasing" : "not erasing");
    TerminalCaps caps = testsupport::fullCaps(ColorMode::kTrueColor);
    caps.backgroundErase = erase;
    Painter painter(caps);
    Video v;
    for (Cell& c : v.cells) c = {' ', 0x17};
    const std::uint8_t word[] = {0x93, 0xF5, 0x8D};  // letters, in visual order
    for (int i = 0; i < 3; ++i)
      v.at(30 + i, 5) = {word[i], 0x1F}, v.at(50 + i, 5) = v.at(30 + i, 5);
    v.at(10, 8) = {0x85, 0x1F};  // a digit: no letter on its row
    std::string out;
    painter.holdNonAscii(true);
    painter.paint(v, 25, out);
    EXPECT_EQ(count(out, lro), 0);
    painter.holdNonAscii(false);
    out.clear();
    painter.paint(v, 25, out);
    EXPECT_EQ(count(out, lro), 1) << testing::PrintToString(out);
    EXPECT_NE(out.find("\x1b[5H " + lro), std::string::npos) << "written at column 1, not erased";
    VtermScreen screen;
    screen.feed(out);
    EXPECT_EQ(screen.glyph(1, 5), U' ');
    EXPECT_EQ(screen.glyph(29, 5), U' ');
    EXPECT_EQ(screen.glyph(30, 5), pc::joinedGlyph(0x93, 0xF5));
    // The row changes elsewhere: the override stays where it is.
    v.at(70, 5) = {'x', 0x1F};
    out.clear();
    painter.paint(v, 25, out);
    EXPECT_EQ(count(out, lro), 0);
    // The row's letters go: so does the override, its cell written again without it.
    for (int i = 0; i < 3; ++i) v.at(30 + i, 5) = v.at(50 + i, 5) = {' ', 0x17};
    out.clear();
    painter.paint(v, 25, out);
    EXPECT_EQ(count(out, lro), 0);
    EXPECT_NE(out.find("\x1b[5H "), std::string::npos) << testing::PrintToString(out);
    screen.feed(out);
    EXPECT_EQ(screen.glyph(1, 5), U' ');
    EXPECT_EQ(screen.glyph(30, 5), U' ');
  }
}

// Where the entry lets the cursor's colour be set (Cs, Cr), the cursor takes its cell's
// foreground, as on the PC, set again only when that changes or the terminal was put back
// meanwhile, and the terminal's own colour comes back with the restore; elsewhere nothing of it.
TEST(Painter, TheCursorTakesItsCellsForegroundWhereTheEntrySaysItCan) {
  for (bool can : {true, false}) {
    SCOPED_TRACE(can ? "Cs and Cr" : "neither");
    TerminalCaps caps = testsupport::fullCaps(ColorMode::k256);
    caps.cursorColor = can;
    Painter painter(caps);
    Video v;
    for (Cell& c : v.cells) c = {' ', 0x70};                 // black on grey
    for (int x = 1; x <= 80; ++x) v.at(x, 3) = {' ', 0x1F};  // white on blue
    v.cursorX = 10, v.cursorY = 12;
    const struct {
      const char* what;
      int x, y;
      bool invalidate;
      const char* want;  // the colour set, "" for none
    } steps[] = {
        {"first paint", 10, 12, false, "\x1b]12;#000000\a"},
        {"same foreground", 20, 14, false, ""},
        {"white", 5, 3, false, "\x1b]12;#ffffff\a"},
        {"after the terminal was put back", 5, 3, true, "\x1b]12;#ffffff\a"},
        {"black again", 7, 20, false, "\x1b]12;#000000\a"},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      v.cursorX = step.x, v.cursorY = step.y;
      if (step.invalidate) painter.invalidate();
      std::string out;
      painter.paint(v, 25, out);
      std::string want = can ? step.want : "";
      EXPECT_EQ(count(out, "\x1b]"), want.empty() ? 0 : 1) << testing::PrintToString(out);
      if (!want.empty()) {
        EXPECT_NE(out.find(want), std::string::npos) << testing::PrintToString(out);
      }
    }
    // Right after synchronized output is ended, which every restore begins with.
    EXPECT_EQ(
        pc::terminalModes(caps).restore.starts_with(std::string(pc::kSyncOutputOff) + "\x1b]112\a"),
        can);
  }
}

}  // namespace
