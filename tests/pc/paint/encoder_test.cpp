/*
 * Checks the terminal sequences an encoder writes in two ways: by their length against the cost it
 * reports, and by their effect when fed to an emulated terminal. The encoder keeps the cursor and
 * pen it believes the terminal has, so what it sends depends on the calls before. A ByteSink
 * either appends to a string or, built without one, just counts, which lets a copied encoder price
 * a sequence. TerminalCaps decides which sequences may be used, and the tests switch capabilities
 * off to force the other ways.
 */
#include "pc/paint/encoder.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/full_caps.hpp"
#include "support/vterm_screen.hpp"

namespace {

using pc::ByteSink;
using pc::ColorMode;
using pc::Encoder;
using pc::Position;
using pc::TerminalCaps;

// Without column and row addressing, a move has to be made by other sequences, such as a CUP or
// relative steps.
TerminalCaps withoutAddresses() {
  TerminalCaps caps = testsupport::fullCaps(ColorMode::k16);
  caps.columnAddress = caps.rowAddress = false;
  return caps;
}

// Every move between a spread of positions: it lands where asked (read back in the
// terminal), costs what its bytes are, and is no longer than a CUP.
TEST(Encoder, MovesLandAndCostTheirBytes) {
  // Corners, near neighbours on a row and far jumps are mixed, so that short relative moves and
  // absolute ones both get their turn; a move from a spot to itself is among the pairs.
  const Position spots[] = {{1, 1},  {2, 1},   {80, 1},  {3, 7},   {5, 7},   {79, 7},
                            {1, 25}, {80, 25}, {40, 12}, {38, 12}, {41, 13}, {10, 10}};
  for (const TerminalCaps& caps :
       {testsupport::fullCaps(ColorMode::k16), withoutAddresses(), TerminalCaps::safeSubset()}) {
    for (Position from : spots) {
      for (Position to : spots) {
        SCOPED_TRACE(std::to_string(from.x) + "," + std::to_string(from.y) + " to " +
                     std::to_string(to.x) + "," + std::to_string(to.y));
        Encoder encoder(caps);
        std::string out;
        ByteSink sink(out);
        encoder.moveTo(from, sink);
        // The screen first takes the move to the starting spot, so that it and the encoder agree
        // on the cursor before the measured move.
        testsupport::VtermScreen screen;
        screen.feed(out);
        std::size_t before = out.size();
        std::size_t cost = encoder.moveCost(from, to);
        // From a default Position there is no known cursor to move relative to, so this is the
        // price of the absolute move.
        std::size_t cup = Encoder(caps).moveCost({}, to);
        encoder.moveTo(to, sink);
        EXPECT_EQ(out.size() - before, cost);
        EXPECT_LE(cost, cup);
        screen.feed(std::string_view(out).substr(before));
        EXPECT_EQ(screen.cursorCol(), to.x);
        EXPECT_EQ(screen.cursorRow(), to.y);
        // CHA ends in G and VPA in d. The string holds both moves, so neither of them may contain
        // these letters.
        if (!caps.columnAddress) {
          EXPECT_EQ(out.find('G'), std::string::npos);
        }
        if (!caps.rowAddress) {
          EXPECT_EQ(out.find('d'), std::string::npos);
        }
      }
    }
  }
}

// What a sequence costs is what it writes: a copy of the encoder writing into a counting sink
// counts as many bytes as the string gets, for erases and for scrolls by each means.
TEST(Encoder, EraseAndScrollCostTheirBytes) {
  // The counts 9 and 10 lie on either side of the step where the number takes a second digit and
  // the sequence grows by a byte.
  for (int count : {1, 2, 9, 10, 80}) {
    Encoder encoder(testsupport::fullCaps(ColorMode::k16));
    // The copy is taken before anything is sent, so both encoders start from the same state and
    // must write the same bytes.
    Encoder copy = encoder;
    ByteSink counted;
    copy.eraseChars(count, counted);
    std::string out;
    ByteSink sink(out);
    encoder.eraseChars(count, sink);
    EXPECT_EQ(out.size(), counted.size());
    EXPECT_EQ(sink.size(), counted.size());
  }
  TerminalCaps byIndex = testsupport::fullCaps(ColorMode::k16);
  byIndex.scrollUpDown = false;
  TerminalCaps byEscD = byIndex;
  byEscD.indexLineFeed = false;
  byEscD.indexEscD = true;
  for (const TerminalCaps& caps : {testsupport::fullCaps(ColorMode::k16), byIndex, byEscD}) {
    for (bool up : {true, false}) {
      Encoder encoder(caps);
      std::string out;
      ByteSink sink(out);
      encoder.moveTo({4, 4}, sink);
      // Only the bytes of the scroll are compared, so those of the move that set the cursor are
      // dropped.
      out.clear();
      Encoder copy = encoder;
      ByteSink counted;
      copy.scroll(3, 12, up, counted);
      encoder.scroll(3, 12, up, sink);
      EXPECT_EQ(out.size(), counted.size()) << testing::PrintToString(out);
      // After a scroll the encoder no longer reports {4, 4} but the default Position: it does not
      // count on where the cursor ended up.
      EXPECT_EQ(encoder.cursor(), Position{});
    }
  }
}

// ECH, IND and RI move rows and blank cells as the painter relies on.
TEST(Encoder, ScrollByIndexMovesOnlyTheRegion) {
  TerminalCaps caps = testsupport::fullCaps(ColorMode::k16);
  caps.scrollUpDown = false;
  for (bool lineFeed : {true, false}) {
    caps.indexLineFeed = lineFeed;
    caps.indexEscD = !lineFeed;
    for (bool up : {true, false}) {
      SCOPED_TRACE(std::string(up ? "up" : "down") + (lineFeed ? ", LF" : ", ESC D"));
      testsupport::VtermScreen screen;
      // Row y gets the letter 'A' + y in column 1, from B on row 1 to Z on row 25, so a moved row
      // can be told from its neighbours.
      for (int y = 1; y <= 25; ++y) screen.feed("\x1b[" + std::to_string(y) + "H" + char('A' + y));
      Encoder encoder(caps);
      std::string out;
      ByteSink sink(out);
      encoder.scroll(5, 9, up, sink);
      screen.feed(out);
      // Scrolled up, rows 5 to 8 show G to J and row 9 is blank; scrolled down, row 5 is blank and
      // rows 6 to 9 show F to I. Rows 4 and 10 keep E and K.
      for (int y = 1; y <= 25; ++y) {
        char32_t want = U'A' + y;
        if (y >= 5 && y <= 9)
          want = up ? (y == 9 ? U' ' : U'A' + y + 1) : (y == 5 ? U' ' : U'A' + y - 1);
        EXPECT_EQ(screen.glyph(1, y), want) << "row " << y;
      }
    }
  }
}

TEST(Encoder, PenChangesSendOnlyWhatDiffers) {
  Encoder encoder(testsupport::fullCaps(ColorMode::k16));
  std::string out;
  ByteSink sink(out);
  // PC colours have blue in bit 0 and red in bit 2, the reverse of the terminal's order, so
  // background 1 becomes 44. Likewise foreground 12, bright red, becomes 91 below.
  encoder.setPen({7, 1, false}, sink);
  EXPECT_EQ(out, "\x1b[37;44m");
  out.clear();
  encoder.setPen({7, 1, false}, sink);
  EXPECT_EQ(out, "");
  encoder.setPen({12, 1, true}, sink);
  EXPECT_EQ(out, "\x1b[91;5m");
  out.clear();
  // The default pen goes out as one reset, which also ends the blinking.
  encoder.setPen({}, sink);
  EXPECT_EQ(out, "\x1b[0m");
}

// Rows scroll within a region by SU and SD, or by IND (as LF or ESC D) and RI; a region is
// needed either way.
TEST(Encoder, RowsScrollWhereTheTerminalHasARegionAndAWayToMoveThem) {
  TerminalCaps none = testsupport::fullCaps(ColorMode::k16);
  none.scrollUpDown = none.indexLineFeed = none.indexEscD = none.reverseIndex = false;
  const struct {
    const char* what;
    // Without SU and SD both directions are needed: LF or ESC D for up and RI for down. Either one
    // alone leaves canScroll() false.
    bool region, upDown, lineFeed, escD, reverse, scrolls;
  } cases[] = {
      {"SU and SD", true, true, false, false, false, true},
      {"LF and RI", true, false, true, false, true, true},
      {"ESC D and RI", true, false, false, true, true, true},
      {"RI alone", true, false, false, false, true, false},
      {"LF alone", true, false, true, false, false, false},
      {"no region", false, true, true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalCaps caps = none;
    caps.scrollRegion = c.region;
    caps.scrollUpDown = c.upDown;
    caps.indexLineFeed = c.lineFeed;
    caps.indexEscD = c.escD;
    caps.reverseIndex = c.reverse;
    EXPECT_EQ(Encoder(caps).canScroll(), c.scrolls);
  }
}

}  // namespace
