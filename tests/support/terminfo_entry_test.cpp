#include "support/terminfo_entry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::TerminfoEntry;

// The check of a paint stream against an entry: each sequence of the capability table only
// where the entry has it in the table's form, an erase or a scroll in a background colour only
// with bce, and of the rest only what every ANSI terminal has.
TEST(UnsupportedSequences, EachSequenceAgainstWhatTheEntryHas) {
  testsupport::useSystemTerminfo();
  const auto xterm = TerminfoEntry::load("xterm-256color");
  const auto kitty = TerminfoEntry::load("xterm-kitty");
  const auto vt220 = TerminfoEntry::load("vt220");
  ASSERT_TRUE(xterm && kitty && vt220);
  const std::optional<TerminfoEntry> none;
  const struct {
    const char* what;
    const std::optional<TerminfoEntry>& entry;
    std::string stream;
    std::vector<std::string> bad;
  } cases[] = {
      {"what every terminal has",
       none,
       "\x1b[?2026h\x1b[0m\x1b[2J\x1b[H\x1b[3;7H\x1b[2C\x1b[D\x1b[A\x1b[5B\r\b\a\x1b[37;44mx\x1b["
       "?2026l",
       {}},
      {"the table's sequences, no entry",
       none,
       "\x1b[5X\x1b[K\x1b[3;12r\x1b[S\x1b[T\n\x1b"
       "D\x1bM\x1b[7G\x1b[4d\x1b]12;#ffffff\a",
       {"CSI 5X, no ech", "CSI K, no el", "CSI 3;12r, no csr", "CSI S, no indn", "CSI T, no rin",
        "LF, no ind", "ESC D, no ind", "ESC M, no ri", "CSI 7G, no hpa", "CSI 4d, no vpa",
        "OSC 12, no Cs"}},
      {"the same, xterm's",
       xterm,
       "\x1b[44m\x1b[5X\x1b[K\x1b[3;12r\x1b[S\x1b[T\x1b[r\n\x1bM\x1b[7G\x1b[4d\x1b[X",
       {}},
      {"ESC D, where ind is LF",
       xterm,
       "\x1b"
       "D",
       {"ESC D, no ind"}},
      {"LF, where ind is ESC D",
       vt220,
       "\n\x1b"
       "D",
       {"LF, no ind"}},
      {"no bce: an erase or a scroll in a background colour",
       vt220,
       "\x1b[44m\x1b[5X\x1b"
       "D\x1b[0m\x1b[5X",
       {"CSI 5X in a background colour, no bce", "ESC D in a background colour, no bce"}},
      {"more numbers than the form has",
       xterm,
       "\x1b[2K\x1b[5;1X\x1b[1;2;3r",
       {"CSI 2K", "CSI 5;1X", "CSI 1;2;3r"}},
      {"the cursor's colour where the entry has Cs, never put back in a paint",
       xterm,
       "\x1b]12;#aa0000\a\x1b]112\a",
       {"OSC 112"}},
      {"the cursor's colour without Cs", kitty, "\x1b]12;#aa0000\a", {"OSC 12, no Cs"}},
      {"sequences of no row",
       xterm,
       "\x1b"
       "7\x1b[?25l\x1b[P\x1b]0;title\a\x0e",
       {"ESC 7", "CSI ?25l", "CSI P", "OSC 0", "control 14"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(testsupport::unsupportedSequences(c.stream, c.entry), c.bad);
  }
}

}  // namespace
