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
  Frame want, shown;
  Row(int from, int to) {
    for (int x = 1; x <= pc::kColumns; ++x) want.at(x, 5) = shown.at(x, 5) = Look{U'a', 7, 0};
    for (int x = from; x <= to; ++x) want.at(x, 5) = Look{U' ', 7, 1};
  }
  Erase plan(const TerminalCaps& caps, int columns = pc::kColumns, Position cursor = {1, 1}) const {
    pc::FrameDiff diff(want, shown, 25, cursor);
    pc::Encoder encoder(caps);
    std::string out;
    encoder.setPen({7, 0, false}, out);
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
  EXPECT_EQ(row.plan(full, 80, {30, 5}).count, 20);
  EXPECT_EQ(row.plan(full, 80, {10, 5}).count, 0) << "the first cell itself";
}

}  // namespace
