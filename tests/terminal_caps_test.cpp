/*
 * Checks how a terminal's name, the COLORTERM value and a tmux flag turn into a set of drawing
 * capabilities. One test walks a table of terminfo entries, one takes names that have no entry,
 * and one covers the colour override. Each test selects the system's terminfo before its first
 * lookup, since the expected values rest on those entries.
 */
#include "pc/terminal_caps.hpp"

#include <gtest/gtest.h>

#include "support/terminfo_entry.hpp"

namespace {

using pc::ColorMode;
using pc::TerminalCaps;

// What the painter may use under each terminal type, as its entry says.
TEST(TerminalCaps, FromEachEntry) {
  testsupport::useSystemTerminfo();
  struct Case {
    const char* term;
    // The two tmux-256color rows differ only in this flag, which turns bce on and changes nothing
    // else.
    bool tmux;
    ColorMode mode;
    // addresses stands for both column and row addressing; capabilities without a field here are
    // expected of every entry.
    bool bce, ech, scrollUpDown, indexIsLineFeed, addresses;
  } cases[] = {
      {"xterm-256color", false, ColorMode::k256, true, true, true, true, true},
      {"xterm-kitty", false, ColorMode::k256, false, true, true, true, true},  // no bce
      {"rxvt-unicode-256color", false, ColorMode::k256, true, true, true, true, true},
      {"tmux-256color", false, ColorMode::k256, false, false, true, true, true},
      {"tmux-256color", true, ColorMode::k256, true, false, true, true, true},  // TMUX set
      {"screen", false, ColorMode::k16, false, false, true, true, true},        // GNU screen
      {"screen.xterm-256color", false, ColorMode::k256, false, true, true, true, true},
      {"linux", false, ColorMode::k16, true, true, false, true, true},
      {"vt220", false, ColorMode::k16, false, true, false, false, false},  // ind is ESC D
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.tmux ? " in tmux" : ""));
    // With a null COLORTERM the colour mode comes from the entry alone.
    TerminalCaps caps = pc::capsFromTerminfo(c.term, nullptr, c.tmux);
    EXPECT_EQ(caps.colorMode, c.mode);
    EXPECT_EQ(caps.backgroundErase, c.bce);
    EXPECT_EQ(caps.eraseChars, c.ech);
    EXPECT_TRUE(caps.eraseLine);
    EXPECT_TRUE(caps.scrollRegion);
    EXPECT_EQ(caps.scrollUpDown, c.scrollUpDown);
    EXPECT_TRUE(caps.indexReverse);
    EXPECT_EQ(caps.indexIsLineFeed, c.indexIsLineFeed);
    EXPECT_EQ(caps.columnAddress, c.addresses);
    EXPECT_EQ(caps.rowAddress, c.addresses);
  }
}

TEST(TerminalCaps, NoEntryGivesTheSafeSubset) {
  testsupport::useSystemTerminfo();
  // The cast gives all three elements one type; a bare nullptr would stop the list's type from
  // being deduced.
  for (const char* term : {"varmotis-no-such-terminal", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(term ? term : "unset");
    EXPECT_EQ(pc::capsFromTerminfo(term, nullptr, false), TerminalCaps::safeSubset());
  }
  // The comparison above would pass whatever the subset held, so its values are pinned here.
  TerminalCaps safe = TerminalCaps::safeSubset();
  EXPECT_EQ(safe.colorMode, ColorMode::k16);
  EXPECT_FALSE(safe.backgroundErase || safe.eraseChars || safe.scrollRegion || safe.columnAddress ||
               safe.rowAddress);
}

TEST(TerminalCaps, ColortermSelects24BitColour) {
  testsupport::useSystemTerminfo();
  // truecolor and 24bit win over the entry, even the 16-colour linux one or a missing one; yes and
  // null leave the entry's own mode.
  const struct {
    const char* colorterm;
    const char* term;
    ColorMode mode;
  } cases[] = {{"truecolor", "xterm-256color", ColorMode::kTrueColor},
               {"24bit", "linux", ColorMode::kTrueColor},
               {"truecolor", "varmotis-no-such-terminal", ColorMode::kTrueColor},
               {"yes", "xterm-256color", ColorMode::k256},
               {nullptr, "screen", ColorMode::k16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.colorterm ? c.colorterm : "unset") + " " + c.term);
    EXPECT_EQ(pc::capsFromTerminfo(c.term, c.colorterm, false).colorMode, c.mode);
  }
}

}  // namespace
