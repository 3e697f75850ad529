/*
 * Checks how a terminfo entry and a few facts from the environment become the set of capabilities
 * the painter may use. The first two tests go through capsOf(), which reads real entries by
 * terminal name, and call useSystemTerminfo() before anything is read. The others hand
 * terminalCaps() facts built in memory, so that a single string or environment value can change
 * while the rest stays put. Flags are reached by name or through member pointers, which lets one
 * loop run the same checks over different capabilities.
 */
#include "pc/terminal/terminal_caps.hpp"

#include <gtest/gtest.h>

#include "pc/terminal/capability_table.hpp"
#include "support/terminfo_entry.hpp"

namespace {

using pc::ColorMode;
using pc::TerminalCaps;
using pc::TerminalEnvironment;
using pc::TerminfoFacts;

// COLORTERM is left empty and GNU screen off, so the colour mode found comes from the entry and
// not from the environment of the machine running the test. A name without an entry goes on to
// terminalCaps() as an empty optional.
TerminalCaps capsOf(const std::string& term, bool inTmux = false) {
  return pc::terminalCaps(pc::readTerminfo(term), {term, "", false, inTmux});
}

// What the painter may use under each terminal type, as its entry says.
TEST(TerminalCaps, FromEachEntry) {
  testsupport::useSystemTerminfo();
  struct Case {
    const char* term;
    bool tmux;
    ColorMode mode;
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
    // tmux-256color stands in the table twice, with and without TMUX, so the name alone would not
    // tell which row failed.
    SCOPED_TRACE(std::string(c.term) + (c.tmux ? " in tmux" : ""));
    TerminalCaps caps = capsOf(c.term, c.tmux);
    EXPECT_EQ(caps.colorMode, c.mode);
    EXPECT_EQ(caps.backgroundErase, c.bce);
    EXPECT_EQ(caps.eraseChars, c.ech);
    // Erase line, scroll region and reverse index have no column in the table because each entry
    // listed here is expected to have them.
    EXPECT_TRUE(caps.eraseLine);
    EXPECT_TRUE(caps.scrollRegion);
    EXPECT_EQ(caps.scrollUpDown, c.scrollUpDown);
    EXPECT_TRUE(caps.reverseIndex);
    EXPECT_EQ(caps.indexLineFeed, c.indexIsLineFeed);
    // The two forms of ind exclude each other, and each entry listed has one of them, so a single
    // column serves both flags: vt220 expects ESC D, the others a line feed. An entry with no ind
    // at all would need a column of its own.
    EXPECT_EQ(caps.indexEscD, !c.indexIsLineFeed);
    EXPECT_EQ(caps.columnAddress, c.addresses);
    EXPECT_EQ(caps.rowAddress, c.addresses);
  }
}

TEST(TerminalCaps, NoEntryGivesTheSafeSubset) {
  testsupport::useSystemTerminfo();
  // The empty name stands for TERM not being set; it has to end in the same result as a name the
  // database does not know.
  for (const char* term : {"varmotis-no-such-terminal", ""}) {
    SCOPED_TRACE(*term ? term : "unset");
    EXPECT_FALSE(pc::readTerminfo(term).has_value());
    EXPECT_EQ(capsOf(term), TerminalCaps::safeSubset());
  }
  TerminalCaps safe = TerminalCaps::safeSubset();
  EXPECT_EQ(safe.colorMode, ColorMode::k16);
  EXPECT_FALSE(safe.backgroundErase || safe.eraseChars || safe.scrollRegion || safe.columnAddress ||
               safe.rowAddress);
  // Goes by the table rather than by a list of names, so a capability that gets a row there is
  // also required to be off in the safe subset.
  for (const pc::Capability& row : pc::kCapabilities) {
    EXPECT_FALSE(safe.*row.member) << row.sequence;
  }
}

// An entry as xterm-256color's, written out here rather than read.
TerminfoFacts xtermLike(int colors, bool bce) {
  TerminfoFacts facts;
  facts.backgroundErase = bce;
  facts.colors = colors;
  // The %i in csr, hpa and vpa makes the parameters count from one: column 4, counted from zero,
  // goes out through hpa as ESC [ 5 G. The counts in ech, indn and rin are sent as they are.
  facts.strings = {
      {"ech", "\x1b[%p1%dX"},  {"el", "\x1b[K"},         {"csr", "\x1b[%i%p1%d;%p2%dr"},
      {"indn", "\x1b[%p1%dS"}, {"rin", "\x1b[%p1%dT"},   {"ind", "\n"},
      {"ri", "\x1bM"},         {"hpa", "\x1b[%i%p1%dG"}, {"vpa", "\x1b[%i%p1%dd"}};
  return facts;
}

// The environment's part: COLORTERM, GNU screen (STY) and tmux (TMUX), over entries of 8 and of
// 256 colours, without bce, and no entry at all.
TEST(TerminalCaps, FromTheEnvironment) {
  const std::optional<TerminfoFacts> eight = xtermLike(8, false);
  const std::optional<TerminfoFacts> many = xtermLike(256, false);
  const std::optional<TerminfoFacts> none;
  const struct {
    const char* what;
    const std::optional<TerminfoFacts>& entry;
    TerminalEnvironment env;
    ColorMode mode;
    bool bce;
  } cases[] = {
      {"8 colours", eight, {"t", "", false, false}, ColorMode::k16, false},
      {"256 colours", many, {"t", "", false, false}, ColorMode::k256, false},
      {"truecolor", eight, {"t", "truecolor", false, false}, ColorMode::kTrueColor, false},
      {"24bit", many, {"t", "24bit", false, false}, ColorMode::kTrueColor, false},
      {"COLORTERM yes", many, {"t", "yes", false, false}, ColorMode::k256, false},
      {"COLORTERM TrueColor", eight, {"t", "TrueColor", false, false}, ColorMode::k16, false},
      {"truecolor, no entry", none, {"t", "truecolor", false, false}, ColorMode::kTrueColor, false},
      {"truecolor in screen", many, {"t", "truecolor", true, false}, ColorMode::k256, false},
      {"truecolor in screen, 8", eight, {"t", "truecolor", true, false}, ColorMode::k16, false},
      {"in tmux", eight, {"t", "", false, true}, ColorMode::k16, true},
      {"in tmux, no entry", none, {"t", "", false, true}, ColorMode::k16, true},
      {"truecolor in tmux", many, {"t", "truecolor", false, true}, ColorMode::kTrueColor, true},
      {"tmux in screen", many, {"t", "24bit", true, true}, ColorMode::k256, true},
  };
  // Colour and background erase are decided apart, as the last row shows: GNU screen holds 24bit
  // down to the entry's 256 colours, while tmux still grants bce. COLORTERM counts only as exactly
  // "truecolor" or "24bit", so "TrueColor" over 8 colours stays at k16, and it needs no entry to
  // count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalCaps caps = pc::terminalCaps(c.entry, c.env);
    EXPECT_EQ(caps.colorMode, c.mode);
    EXPECT_EQ(caps.backgroundErase, c.bce);
    // Both entries carry the usual ech, so the flag must be set exactly when there is an entry;
    // without one it stays off as in the safe subset.
    EXPECT_EQ(caps.eraseChars, c.entry.has_value()) << "the environment leaves the rest alone";
  }
}

// A capability spelled otherwise than in its ANSI form is not used.
TEST(TerminalCaps, OnlyTheUsualFormCounts) {
  const struct {
    const char* name;
    const char* form;
    bool TerminalCaps::*cap;
  } cases[] = {{"ech", "\x1b[%p1%dP", &TerminalCaps::eraseChars},
               {"el", "\x1b[0K", &TerminalCaps::eraseLine},
               {"csr", "\x1b[%p1%d;%p2%dr", &TerminalCaps::scrollRegion},
               {"indn", "\x1b[%p1%dE", &TerminalCaps::scrollUpDown},
               {"ri", "\x1b[T", &TerminalCaps::reverseIndex},
               {"hpa", "\x1b[%p1%dG", &TerminalCaps::columnAddress},
               {"vpa", "\x1b[%p1%dd", &TerminalCaps::rowAddress}};
  // The forms are compared as text, not by meaning: ESC [ 0 K erases the same as ESC [ K and is
  // still refused. For hpa and vpa the change is the missing %i, which would put the cursor one
  // place off.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew on each pass, so that a string spoiled for one capability is not still spoiled
    // for the next.
    std::optional<TerminfoFacts> entry = xtermLike(256, true);
    // The intact entry must give the capability first; otherwise the two refusals below would
    // prove nothing about the changed string.
    EXPECT_TRUE(pc::terminalCaps(entry, {}).*c.cap);
    entry->strings[c.name] = c.form;
    EXPECT_FALSE(pc::terminalCaps(entry, {}).*c.cap);
    entry->strings.erase(c.name);
    EXPECT_FALSE(pc::terminalCaps(entry, {}).*c.cap);
  }
  std::optional<TerminfoFacts> escD = xtermLike(256, true);
  // The literal is in two pieces because a hex escape takes all the hex digits that follow it:
  // written together, the D would become part of the number.
  escD->strings["ind"] =
      "\x1b"
      "D";
  EXPECT_FALSE(pc::terminalCaps(escD, {}).indexLineFeed);
  EXPECT_TRUE(pc::terminalCaps(escD, {}).indexEscD);
  // Reverse index hangs on ri alone, so another form of ind does not take it away.
  EXPECT_TRUE(pc::terminalCaps(escD, {}).reverseIndex);
}

// Each row of the capability table sets its member when the entry has the row's form, and only
// then; a member of two rows (SU and SD, OSC 12 and OSC 112) needs both.
TEST(TerminalCaps, EachRowOfTheTableSetsItsMember) {
  auto all = [] {
    TerminfoFacts facts;
    for (const pc::Capability& row : pc::kCapabilities) {
      // emplace() keeps what is already there, so for a name with several rows the first row's
      // form stays.
      facts.strings.emplace(row.terminfo, row.form);  // ind as LF, the first of its forms
    }
    return facts;
  };
  for (const pc::Capability& row : pc::kCapabilities) {
    SCOPED_TRACE(row.sequence);
    std::optional<TerminfoFacts> entry = all();
    // Matters for a name with more than one form: all() left ind as LF, and the row for another
    // form has to put its own in place before its member can be set. All other strings stay
    // usable, so a member that needs two rows has its partner.
    entry->strings[std::string(row.terminfo)] = row.form;
    EXPECT_TRUE(pc::terminalCaps(entry, {}).*row.member);
    // One character too many must be enough to refuse it, which shows that the whole string is
    // compared and not just its beginning.
    entry->strings[std::string(row.terminfo)] = std::string(row.form) + "x";
    EXPECT_FALSE(pc::terminalCaps(entry, {}).*row.member);
    entry->strings.erase(std::string(row.terminfo));
    EXPECT_FALSE(pc::terminalCaps(entry, {}).*row.member);
  }
}

}  // namespace
