/*
 * Checks how the cheapest way to paint a frame is chosen: writing cells, erasing a run, scrolling
 * rows or erasing the whole screen. planErase() and bestScroll() are tried alone first, then
 * planCells() puts together a whole plan and brings a model of the terminal up to date as it goes.
 * Plans are judged by that model, which must look like the wanted frame, and by the bytes an
 * encoder counts for them. Erases and scrolls fill cells with a background and not a glyph, so
 * much turns on which background that is.
 */
#include "pc/paint/paint_planner.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/full_caps.hpp"

namespace {

using pc::Erase;
using pc::Frame;
using pc::Look;
using pc::Position;
using pc::TerminalCaps;

// Row 5 wants blanks on blue from column `from` to `to`, where it showed letters.
struct Row {
  // The other rows are default in both frames, so row 5 is the only one with changes.
  Frame want, shown;
  Row(int from, int to) {
    for (int x = 1; x <= pc::kColumns; ++x) want.at(x, 5) = shown.at(x, 5) = Look{U'a', 7, 0};
    for (int x = from; x <= to; ++x) want.at(x, 5) = Look{U' ', 7, 1};
  }
  Erase plan(const TerminalCaps& caps, int columns = pc::kColumns, Position cursor = {1, 1}) const {
    pc::FrameDiff diff(want, shown, 25, cursor);
    pc::Encoder encoder(caps);
    pc::ByteSink none;
    // The encoder gets the pen the letters were written in, so planning starts from a known pen on
    // another background than the blanks need. The bytes go to a counting sink and are dropped.
    encoder.setPen({7, 0, false}, none);
    int first = diff.nextChange(1, 5);
    return pc::planErase(want, diff, {first, 5}, cursor, encoder, columns);
  }
};

TEST(PaintPlanner, EraseWhereItCostsFewerBytesThanWriting) {
  TerminalCaps full = testsupport::fullCaps(pc::ColorMode::k16);
  TerminalCaps noBce = full;
  noBce.backgroundErase = false;
  TerminalCaps elOnly = full;
  elOnly.eraseChars = false;
  // ECH covers columns 10 to 40, 31 cells; for two blanks its four bytes cost more than the blanks
  // themselves. Without bce an erase would not leave the blue background. EL clears up to the
  // terminal's edge, so it fits only when the run reaches column 80 and the terminal is no wider:
  // short of that it would wipe the letters in 71 to 80, and at 100 columns it would touch cells
  // outside the frame.
  const struct {
    const char* what;
    Row row;
    TerminalCaps caps;
    int columns;
    Erase want;
  } cases[] = {
      {"a long run, by ECH", Row(10, 40), full, 80, {31, false}},
      {"two blanks: written", Row(10, 11), full, 80, {}},
      {"no bce: written", Row(10, 40), noBce, 80, {}},
      {"to the row's end, by EL", Row(10, 80), elOnly, 80, {71, true}},
      {"EL on a wider terminal: written", Row(10, 80), elOnly, 100, {}},
      {"EL short of the row's end: written", Row(10, 70), elOnly, 80, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Erase got = c.row.plan(c.caps, c.columns);
    EXPECT_EQ(got.count, c.want.count);
    EXPECT_EQ(got.toLineEnd, c.want.toLineEnd);
  }
}

// The erased cells take the pen's foreground, which shows under the resting cursor.
TEST(PaintPlanner, TheRunStopsAtTheCursorInAnotherForeground) {
  TerminalCaps full = testsupport::fullCaps(pc::ColorMode::k16);
  Row row(10, 40);
  for (int x = 10; x <= 40; ++x) row.want.at(x, 5).fg = 4;
  // Columns 10 to 29 can be erased although their foreground differs from the pen, since a blank
  // does not show it. At column 30 the cursor does, so the count is 20.
  EXPECT_EQ(row.plan(full, 80, {30, 5}).count, 20);
  EXPECT_EQ(row.plan(full, 80, {10, 5}).count, 0) << "the first cell itself";
}

// Row by row as the terminal showed them: row y in letters 'A' + y on columns 1..60.
Frame rowsNumbered() {
  Frame f;
  for (int y = 1; y <= pc::kRows; ++y) {
    for (int x = 1; x <= pc::kColumns; ++x) {
      f.at(x, y) = x <= 60 ? Look{static_cast<char32_t>(U'A' + y), 14, 1} : Look{U' ', 7, 1};
    }
  }
  return f;
}

TEST(PaintPlanner, RowsMovedOneRowAreFoundAndApplied) {
  pc::Encoder encoder(testsupport::fullCaps(pc::ColorMode::k16));
  Frame shown = rowsNumbered();
  for (bool up : {true, false}) {
    for (bool filledInPen : {true, false}) {
      SCOPED_TRACE(std::string(up ? "up" : "down") + (filledInPen ? ", in pen" : ", default"));
      Frame want = shown;
      // Rows 6..15 move; the one that comes in is blank in the background.
      for (int y = 6; y <= 15; ++y) {
        // Moving up, row y takes what row y + 1 showed, so rows 6 to 14 get 7 to 15 and row 15
        // comes in blank; moving down is the mirror image, with row 6 blank.
        int from = up ? y + 1 : y - 1;
        for (int x = 1; x <= pc::kColumns; ++x) {
          want.at(x, y) = (up ? y == 15 : y == 6) ? Look{U' ', 7, 1, false} : shown.at(x, from);
        }
      }
      auto scroll = pc::bestScroll(want, shown, 25, encoder, filledInPen);
      ASSERT_TRUE(scroll.has_value());
      EXPECT_EQ(scroll->top, 6);
      EXPECT_EQ(scroll->bottom, 15);
      EXPECT_EQ(scroll->up, up);
      // The incoming row is blank on background 1, so the pen must carry that colour where the
      // terminal fills in the pen's background; otherwise the fill is the default one.
      EXPECT_EQ(scroll->pen.bg, filledInPen ? 1 : pc::kDefaultColor);
      Frame after = shown;
      pc::applyScroll(*scroll, after);
      for (int y = 1; y <= pc::kRows; ++y) {
        bool entering = y == (up ? 15 : 6);
        for (int x = 1; x <= pc::kColumns; ++x) {
          // Rows that moved must match at once. The entering row matches only when filled in the
          // pen; filled in the default background it still differs in each cell and is left for
          // later painting.
          EXPECT_EQ(pc::looksSame(want.at(x, y), after.at(x, y), false), !entering || filledInPen)
              << x << "," << y;
        }
      }
    }
  }
}

TEST(PaintPlanner, NoScrollWhenItSavesNothing) {
  pc::Encoder encoder(testsupport::fullCaps(pc::ColorMode::k16));
  Frame shown = rowsNumbered();
  Frame want = shown;
  // Three changed cells are cheaper to write than any movement of rows, whose letters would then
  // need repair.
  for (int x = 1; x <= 3; ++x) want.at(x, 10) = Look{U'z', 2, 1, false};
  EXPECT_FALSE(pc::bestScroll(want, shown, 25, encoder, true).has_value());
  // Row 1 never scrolls off the top.
  want = shown;
  for (int y = 1; y < 25; ++y) {
    for (int x = 1; x <= pc::kColumns; ++x) want.at(x, y) = shown.at(x, y + 1);
  }
  // The whole screen has moved up by one row, which would invite a scroll from row 1; the region
  // must still begin at row 2 or below, leaving row 1 to be written.
  auto scroll = pc::bestScroll(want, shown, 25, encoder, true);
  ASSERT_TRUE(scroll.has_value());
  EXPECT_GE(scroll->top, 2);
}

// What a plan sends, counted.
std::size_t bytesOf(const pc::PaintPlan& plan, const TerminalCaps& caps) {
  // A fresh encoder for each count gives the plans compared the same unknown starting state.
  pc::Encoder encoder(caps);
  pc::ByteSink count;
  encoder.send(plan, count);
  return count.size();
}

// The plan for `want` over `shown` (cursor at 1,1), with the screen's own size unless given.
pc::PaintPlan planned(const Frame& want, const Frame& shown, const TerminalCaps& caps,
                      pc::Surface surface = {pc::kColumns, pc::kRows}) {
  pc::PaintPlan plan;
  plan.cursor = {1, 1};
  // The diff is taken against the shown frame, while planCells() changes the separate copy, so the
  // two do not disturb each other.
  pc::FrameDiff diff(want, shown, pc::kRows, plan.cursor);
  Frame after = shown;
  pc::planCells(plan, want, diff, surface, pc::Encoder(caps), after);
  for (int y = 1; y <= pc::kRows; ++y) {
    for (int x = 1; x <= pc::kColumns; ++x) {
      // The cursor rests at 1,1, so the foreground of a blank counts there and nowhere else.
      EXPECT_TRUE(pc::looksSame(want.at(x, y), after.at(x, y), x == 1 && y == 1))
          << "what the terminal shows after the plan, at " << x << "," << y;
    }
  }
  return plan;
}

// A scroll, or one erase of the whole screen, is planned where the frame then costs fewer
// bytes than written cell by cell (which a terminal without them gets), and only there.
TEST(PaintPlanner, AScrollOrAnEraseOfTheScreenOnlyWhereItIsCheaper) {
  TerminalCaps full = testsupport::fullCaps(pc::ColorMode::k256);
  TerminalCaps plain = full;
  plain.scrollRegion = false;
  Frame shown = rowsNumbered();
  Frame moved = shown;  // rows 6..15 one row up
  for (int y = 6; y <= 15; ++y) {
    for (int x = 1; x <= pc::kColumns; ++x) {
      moved.at(x, y) = y == 15 ? Look{U' ', 7, 1} : shown.at(x, y + 1);
    }
  }
  Frame few = shown;
  for (int x = 1; x <= 3; ++x) few.at(x, 10) = Look{U'z', 2, 1};
  // Background 4 differs from the 1 shown before, so every cell changes and one erase can replace
  // 2000 blanks.
  Frame blank;
  for (Look& look : blank.cells) look = Look{U' ', 7, 4};
  Frame cursorOnly = blank;  // the same, the cursor's cell in another foreground
  // The cell is blank and its new foreground shows only because the cursor is on it; erasing a
  // screen for one cell would not pay.
  cursorOnly.at(1, 1).fg = 3;
  const struct {
    const char* what;
    const Frame& want;
    const Frame& shown;
    pc::Surface surface;
    bool scrolls, erases;
  } cases[] = {
      {"rows moved", moved, shown, {80, 25}, true, false},
      {"three cells", few, shown, {80, 25}, false, false},
      {"a blank screen", blank, shown, {80, 25}, false, true},
      {"a blank screen, height unknown", blank, shown, {80, 0}, false, false},
      {"a blank screen, 100 wide", blank, shown, {100, 25}, false, false},
      {"a blank screen, only the cursor's cell", cursorOnly, blank, {80, 25}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pc::PaintPlan best = planned(c.want, c.shown, full, c.surface);
    EXPECT_EQ(best.scroll.has_value(), c.scrolls);
    EXPECT_EQ(best.eraseScreen.has_value(), c.erases);
    // The baseline has no scroll region and a height of 0, which rule out the scroll and the
    // screen erase. Both plans are then counted with the full capabilities, so only the plans
    // differ.
    pc::PaintPlan cellByCell = planned(c.want, c.shown, plain, {c.surface.columns, 0});
    EXPECT_FALSE(cellByCell.scroll || cellByCell.eraseScreen);
    if (c.scrolls || c.erases) {
      EXPECT_LT(bytesOf(best, full), bytesOf(cellByCell, full));
    } else {
      // Where neither shortcut pays, the plan must cost exactly what painting cell by cell does.
      EXPECT_EQ(bytesOf(best, full), bytesOf(cellByCell, full));
    }
  }
}

}  // namespace
