// The real program on a pseudo-terminal under the terminal types it must paint right, at 80
// columns and wider: each state of a session looks as it does on an 80x25 xterm-256color, and
// in a larger terminal it stands in the middle, every cell around it a blank in the PC's black.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "pc/display/palette.hpp"
#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

struct Terminal {
  const char* term;
  int rows, cols;
  bool tmux = false;
};

std::string name(const Terminal& t) {
  std::string n = std::string(t.term) + "_" + std::to_string(t.cols) + "x" + std::to_string(t.rows);
  if (t.tmux) n += "_in_tmux";
  for (char& c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
}

struct Look {
  char32_t glyph;
  Rgb fg, bg;
  bool blink;
};
struct Snapshot {
  std::vector<Look> cells;  // 80x25
  int cursorCol, cursorRow;
};

Snapshot snapshot(const VtermScreen& s) {
  Snapshot shot{{}, s.cursorCol(), s.cursorRow()};
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x)
      shot.cells.push_back({s.glyph(x, y), s.fg(x, y), s.bg(x, y), s.blink(x, y)});
  }
  return shot;
}

bool near(Rgb a, Rgb b) {
  // The 256-colour stand-ins lie within 10 of the VGA colours; the 16 and 24-bit ones on them.
  return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12;
}

// The snapshots look the same to a user: glyphs, backgrounds, blink, the foreground of every
// glyph that shows one and of the cell under the cursor, and the cursor.
testing::AssertionResult same(const Snapshot& want, const Snapshot& got) {
  int bad = 0;
  testing::AssertionResult result = testing::AssertionFailure();
  for (std::size_t i = 0; i < want.cells.size(); ++i) {
    const Look &a = want.cells[i], &b = got.cells[i];
    int x = static_cast<int>(i % 80) + 1, y = static_cast<int>(i / 80) + 1;
    bool cursor = x == want.cursorCol && y == want.cursorRow;
    bool fgShows = (a.glyph != U' ' && a.glyph != U'\u00A0') || cursor;
    if (a.glyph == b.glyph && near(a.bg, b.bg) && a.blink == b.blink &&
        (!fgShows || near(a.fg, b.fg))) {
      continue;
    }
    if (++bad <= 5) {
      result << "cell " << x << "," << y << ": U+" << std::hex << int(b.glyph) << std::dec << " "
             << toString(b.fg) << " on " << toString(b.bg) << ", want U+" << std::hex
             << int(a.glyph) << std::dec << " " << toString(a.fg) << " on " << toString(a.bg)
             << "\n";
    }
  }
  if (want.cursorCol != got.cursorCol || want.cursorRow != got.cursorRow) {
    ++bad;
    result << "cursor at " << got.cursorCol << "," << got.cursorRow << "\n";
  }
  return bad == 0 ? testing::AssertionSuccess() : (result << bad << " differences");
}

// Where the screen's top-left cell stands in the terminal: `left` columns and `top` rows in.
struct Place {
  int left, top;
};
Place placeIn(const Terminal& t) {
  return {(t.cols - 80) / 2, t.rows > 25 ? (t.rows - 25) / 2 : 0};
}

// Every cell of the terminal outside the screen a blank on the PC's black; `s` is read from the
// screen's top-left.
testing::AssertionResult blackOutside(const VtermScreen& s, const Terminal& t) {
  const Place at = placeIn(t);
  for (int y = 1; y <= t.rows; ++y) {
    for (int x = 1; x <= t.cols; ++x) {
      if (x > at.left && x <= at.left + 80 && y > at.top && y <= at.top + 25) continue;
      int col = x - at.left, row = y - at.top;
      if (s.glyph(col, row) != U' ' || s.bgIndex(col, row) == -2 ||
          !(s.bg(col, row) == Rgb{0, 0, 0})) {
        return testing::AssertionFailure()
               << "cell " << x << "," << y << " bg index " << s.bgIndex(col, row);
      }
    }
  }
  return testing::AssertionSuccess();
}

// The intro, the slide to the height prompt, a height, a weight, the result.
std::vector<Snapshot> session(const Terminal& t, bool checkOutside) {
  Sandbox dir;
  PtyOptions options{.cwd = dir.path(), .rows = t.rows, .cols = t.cols};
  options.env = {std::string("TERM=") + t.term, "LANG=C.UTF-8",
                 "TERMINFO_DIRS=/etc/terminfo:/lib/terminfo:/usr/share/terminfo"};
  if (t.tmux) options.env.push_back("TMUX=/tmp/tmux-test/default,1,0");
  PtyProcess program(options);
  LiveScreen live(program, t.rows, t.cols);
  live.viewFrom(placeIn(t).left + 1, placeIn(t).top + 1);
  // kitty lays out the runs it draws in one font by itself: what it shows is checked.
  if (std::string_view(t.term) == "xterm-kitty") live.useLayout(VtermScreen::Layout::kKitty);
  std::vector<Snapshot> shots;
  auto take = [&](const LiveScreen::Check& state) {
    bool outsideOk = true;
    bool reached = live.waitFor([&](const VtermScreen& s) {
      // Once the first frame is on the terminal: before it, the terminal is as it was found.
      if (checkOutside && s.frames() >= 1 && !blackOutside(s, t)) outsideOk = false;
      return state(s);
    });
    EXPECT_TRUE(reached);
    live.settle();
    EXPECT_TRUE(state(live.screen()));
    EXPECT_TRUE(outsideOk) << "a frame left the terminal around the screen other than black";
    EXPECT_TRUE(blackOutside(live.screen(), t));
    shots.push_back(snapshot(live.screen()));
  };
  take(atIntro);
  program.send("k");
  take(waitingAtHeightPrompt);
  program.send("1.80\r");
  take(atWeightPrompt);
  program.send("70\r");
  take(atResult);
  program.send("o");
  program.wait();
  return shots;
}

class Terminals : public testing::TestWithParam<Terminal> {};

TEST_P(Terminals, ShowEachStateAsXtermDoesCentredOnBlack) {
  static const std::vector<Snapshot> reference = session({"xterm-256color", 25, 80}, false);
  ASSERT_EQ(reference.size(), 4u);
  // The cursor after the result's labels rests on a blank in black on grey.
  const Snapshot& result = reference.back();
  const Look& underCursor = result.cells[(result.cursorRow - 1) * 80 + result.cursorCol - 1];
  pc::Rgb black = pc::vgaColor(0);
  EXPECT_TRUE(near(underCursor.fg, Rgb{black.r, black.g, black.b})) << toString(underCursor.fg);

  std::vector<Snapshot> shots = session(GetParam(), true);
  ASSERT_EQ(shots.size(), reference.size());
  const char* states[] = {"intro", "height prompt after the slide", "weight prompt", "result"};
  for (std::size_t i = 0; i < shots.size(); ++i) {
    EXPECT_TRUE(same(reference[i], shots[i])) << states[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Painter, Terminals,
    testing::Values(Terminal{"xterm-256color", 43, 132}, Terminal{"xterm-kitty", 25, 80},
                    Terminal{"xterm-kitty", 43, 132}, Terminal{"tmux-256color", 43, 132, true},
                    Terminal{"screen", 25, 80}, Terminal{"linux", 30, 100},
                    Terminal{"vt220", 25, 80}, Terminal{"rxvt-unicode-256color", 43, 132},
                    Terminal{"varmotis-no-such-terminal", 43, 132}),
    [](const testing::TestParamInfo<Terminal>& info) { return name(info.param); });

// COLORTERM picks 24-bit colour, except inside GNU screen (STY set), which passes on the outer
// terminal's COLORTERM but has no 24-bit colour itself: there the entry's 256 colours are used.
TEST(PainterColours, TrueColourFromColortermExceptInsideGnuScreen) {
  struct Case {
    const char* term;
    bool inScreen;
    const char* want;  // the brown background's SGR parameter, as sent
  } cases[] = {{"xterm-256color", false, "48;2;170;85;0"},
               {"screen.xterm-256color", true, "48;5;130"},
               {"screen", true, "43"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Sandbox dir;
    PtyOptions options{.cwd = dir.path()};
    options.env = {std::string("TERM=") + c.term, "COLORTERM=truecolor", "LANG=C.UTF-8",
                   "TERMINFO_DIRS=/etc/terminfo:/lib/terminfo:/usr/share/terminfo"};
    if (c.inScreen) options.env.push_back("STY=1234.pts-0.host");
    PtyProcess program(options);
    LiveScreen live(program);
    ASSERT_TRUE(live.waitFor([](const VtermScreen& s) { return s.frames() >= 1; }));
    program.send("k");
    ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
    std::regex brown(std::string("\x1b\\[([0-9;]*;)?") + c.want + "(;[0-9;]*)?m");
    EXPECT_TRUE(std::regex_search(program.output(), brown));
    EXPECT_EQ(program.output().find(c.inScreen ? "8;2;" : "8;5;"), std::string::npos);
    program.send("\x04");
    program.wait();
  }
}

}  // namespace
