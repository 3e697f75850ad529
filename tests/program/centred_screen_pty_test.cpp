// In a terminal larger than the PC's 80x25 the screen stands in the middle (rounded left and
// up), on the PC's black all round, as a monitor's border shows it; a resize re-centres it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <thread>

#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

// Where the screen's top-left cell stands in a terminal of `cols` x `rows`.
struct Place {
  int col, row;
};
Place placeIn(int cols, int rows) {
  return {(cols - 80) / 2 + 1, rows > 25 ? (rows - 25) / 2 + 1 : 1};
}

// Every cell of the terminal outside the 80 x `screenRows` cells from `at`: a blank on the PC's
// black, not the terminal's own background.
testing::AssertionResult blackAround(LiveScreen& live, Place at, int screenRows = 25) {
  live.viewFrom(1, 1);
  const VtermScreen& s = live.screen();
  testing::AssertionResult result = testing::AssertionSuccess();
  for (int y = 1; y <= s.rows() && result; ++y) {
    for (int x = 1; x <= s.cols(); ++x) {
      bool inside = x >= at.col && x < at.col + 80 && y >= at.row && y < at.row + screenRows;
      if (inside) continue;
      if (s.glyph(x, y) != U' ' || s.bgIndex(x, y) == -2 || !(s.bg(x, y) == Rgb{0, 0, 0})) {
        result = testing::AssertionFailure()
                 << "cell " << x << "," << y << ": U+" << std::hex << int(s.glyph(x, y)) << " on "
                 << toString(s.bg(x, y)) << " (index " << std::dec << s.bgIndex(x, y) << ")";
        break;
      }
    }
  }
  live.viewFrom(at.col, at.row);
  return result;
}

struct Size {
  int cols, rows;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.cols << "x" << s.rows; }

class Centred : public ::testing::TestWithParam<Size> {};

// A whole round: the intro, the prompts, the result and the exit, each in the middle.
TEST_P(Centred, TheScreenStandsInTheMiddleOnBlackAndARoundWorks) {
  const Size size = GetParam();
  const Place at = placeIn(size.cols, size.rows);
  Sandbox dir;
  PtyProcess program({.cwd = dir.path(), .rows = size.rows, .cols = size.cols});
  LiveScreen live(program, size.rows, size.cols);
  live.viewFrom(at.col, at.row);
  ASSERT_TRUE(live.waitFor(atIntro));
  EXPECT_TRUE(blackAround(live, at));
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  EXPECT_TRUE(blackAround(live, at));
  program.send("1.80\r");
  ASSERT_TRUE(live.waitFor(atWeightPrompt));
  program.send("70\r");
  ASSERT_TRUE(live.waitFor(atResult, 8s));
  EXPECT_TRUE(screenMatches(live.screen(), resultScreen(1.80f, 70, 3, 78, 32)));
  EXPECT_TRUE(blackAround(live, at));
  program.send("o");
  auto status = program.wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminal, Centred, ::testing::Values(Size{120, 40}, Size{100, 30}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

std::size_t clears(std::string_view out) {
  std::size_t n = 0;
  for (auto at = out.find("\x1b[2J"); at != std::string_view::npos;
       at = out.find("\x1b[2J", at + 1))
    ++n;
  return n;
}

// A window dragged from 80x25 to 120x40 (a burst of sizes) and back: one repaint each time,
// the screen in the middle of the new size.
TEST(Centred, AResizeRepaintsOnceAndCentresAgain) {
  Sandbox dir;
  PtyProcess program({.cwd = dir.path()});
  LiveScreen live(program, 40, 120);
  ASSERT_TRUE(live.waitFor(atIntro));
  program.send("k");
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));

  std::size_t before = program.output().size();
  for (Size s : {Size{90, 28}, Size{100, 32}, Size{110, 36}, Size{120, 40}}) {
    program.resize(s.rows, s.cols);
    std::this_thread::sleep_for(5ms);
  }
  const Place wide = placeIn(120, 40);
  live.viewFrom(wide.col, wide.row);
  ASSERT_TRUE(live.waitFor(waitingAtHeightPrompt));
  program.readUntil([](const std::string&) { return false; }, 500ms);
  live.update();
  EXPECT_EQ(clears(std::string_view(program.output()).substr(before)), 1u);
  EXPECT_TRUE(blackAround(live, wide));

  before = program.output().size();
  program.resize(25, 80);
  live.viewFrom(1, 1);
  // The terminal itself keeps what stood in the rows and columns it drops: read as 80x25.
  program.readUntil([](const std::string&) { return false; }, 500ms);
  VtermScreen back(25, 80);
  back.feed(std::string_view(program.output()).substr(before));
  EXPECT_EQ(clears(std::string_view(program.output()).substr(before)), 1u);
  EXPECT_TRUE(waitingAtHeightPrompt(back)) << back.text();
  program.send("\x04");
  ASSERT_TRUE(program.wait());
}

}  // namespace
