// Keys as a user types them, run by the real program on a pseudo-terminal: a special key
// that ends the intro is one key, and a Persian keyboard layout types digits, the decimal
// separator and letters into the entries and makes the choice.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "flow/cycle_texts.hpp"
#include "support/cycle_session.hpp"
#include "support/expected_screen.hpp"
#include "support/live_screen.hpp"
#include "support/modes.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"

namespace {

using namespace testsupport;

// The typing cells of the height box, from the left border's neighbour to the cell after
// `typed`, show four blanks and then exactly the typed bytes, with the cursor after them.
bool heightBoxShows(const VtermScreen& s, std::string_view typed) {
  const std::string cells = "    " + std::string(typed) + " ";
  return showsBytes(s, 24, 12, cells) && s.cursorCol() == 28 + static_cast<int>(typed.size()) &&
         s.cursorRow() == 12;
}

struct IntroKey {
  const char* name;
  std::string bytes;
};
void PrintTo(const IntroKey& k, std::ostream* os) { *os << k.name; }

class IntroKeys : public ::testing::TestWithParam<IntroKey> {};

// The key that ends the intro is the whole key: none of it is typed into the height box.
TEST_P(IntroKeys, EndTheIntroAndTypeNothing) {
  CycleSession s;
  s.toHeightPrompt(GetParam().bytes);
  s.type("1.80");
  ASSERT_TRUE(s.live.waitFor([](const VtermScreen& v) { return heightBoxShows(v, "1.80"); }))
      << s.live.screen().rowText(12);
  s.type("\r");
  ASSERT_TRUE(s.live.waitFor(atWeightPrompt));
  s.type("70\r");
  ASSERT_TRUE(s.live.waitFor(atResult, 5s));
  EXPECT_TRUE(screenMatches(s.live.screen(), resultScreen(1.80f, 70, 3, 78, 32)));
  s.type("o");
  EXPECT_EQ(s.exitStatus(), 0);
}

std::string repeated(std::string_view key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Intro, IntroKeys,
    ::testing::Values(IntroKey{"down", "\x1b[B"}, IntroKey{"home", "\x1b[H"},
                      IntroKey{"delete", "\x1b[3~"}, IntroKey{"f1", "\x1bOP"},
                      IntroKey{"f12", "\x1b[24~"}, IntroKey{"alt_n", "\x1bn"},
                      // A browser terminal sends a turn of the wheel as arrow keys.
                      IntroKey{"wheel_burst", repeated("\x1b[A", 8)}),
    [](const ::testing::TestParamInfo<IntroKey>& info) { return std::string(info.param.name); });

// Every cell the same glyph and colours on both screens.
::testing::AssertionResult sameScreens(const VtermScreen& a, const VtermScreen& b) {
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      // A blank's foreground does not show, but under the cursor.
      bool fgShows = a.glyph(x, y) != U' ' || (x == a.cursorCol() && y == a.cursorRow());
      if (a.glyph(x, y) != b.glyph(x, y) || (fgShows && a.fg(x, y) != b.fg(x, y)) ||
          a.bg(x, y) != b.bg(x, y)) {
        return ::testing::AssertionFailure() << "column " << x << ", row " << y << ":\n"
                                             << a.rowText(y) << "\n"
                                             << b.rowText(y);
      }
    }
  }
  if (a.cursorCol() != b.cursorCol() || a.cursorRow() != b.cursorRow()) {
    return ::testing::AssertionFailure() << "the cursors differ";
  }
  return ::testing::AssertionSuccess();
}

// An entry in UTF-8 from a Persian layout and its Latin twin: both end on the same screen with
// the same beeps; the first line is echoed as `echo` (screen-text bytes) before its Enter.
struct Twin {
  const char* name;
  std::string persian;
  std::string latin;
  std::string echo;
  std::string latinEcho;
  std::string rest;  // typed after the first line, in both sessions
  bool refused;      // the first line is refused: the session ends at a fresh height box
};
void PrintTo(const Twin& t, std::ostream* os) { *os << t.name; }

class Twins : public ::testing::TestWithParam<Twin> {};

TEST_P(Twins, EndOnTheLatinTwinsScreenWithItsBeeps) {
  const Twin& c = GetParam();
  CycleSession persian, latin;
  int beeps[2];
  CycleSession* sessions[2] = {&persian, &latin};
  for (int i = 0; i < 2; ++i) {
    CycleSession& s = *sessions[i];
    const std::string& line = i == 0 ? c.persian : c.latin;
    const std::string& echo = i == 0 ? c.echo : c.latinEcho;
    SCOPED_TRACE(i == 0 ? "Persian" : "Latin");
    s.toHeightPrompt();
    const int before = s.bellsSoFar();
    s.type(line);
    ASSERT_TRUE(s.live.waitFor([&](const VtermScreen& v) { return heightBoxShows(v, echo); }))
        << s.live.screen().rowText(12);
    s.type("\r" + c.rest);
    if (c.refused) {
      ASSERT_TRUE(s.live.waitFor([&](const VtermScreen& v) {
        return v.bells() > before && waitingAtHeightPrompt(v) && typingCleared(v, 24, 32);
      }));
    } else {
      ASSERT_TRUE(s.live.waitFor(atResult, 8s));
    }
    beeps[i] = s.bellsSoFar() - before;
  }
  EXPECT_TRUE(sameScreens(persian.live.screen(), latin.live.screen()));
  EXPECT_EQ(beeps[0], beeps[1]);
  if (c.refused) {
    EXPECT_EQ(beeps[0], 1) << "one beep";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Twins,
    ::testing::Values(
        // ۱.۸۰ and ۷۰, Persian digits.
        Twin{"persian_digits", "\xDB\xB1.\xDB\xB8\xDB\xB0", "1.80", "\x81.\x88\x80", "1.80",
             "\xDB\xB7\xDB\xB0\r", false},
        // ۱٫۸۰ with the Persian decimal separator, shown as a point; ٧٠ in Arabic-Indic
        // digits, shown as the Persian ones.
        Twin{"separator_and_arabic_indic", "\xDB\xB1\xD9\xAB\xDB\xB8\xDB\xB0", "1.80",
             "\x81.\x88\x80", "1.80", "\xD9\xA7\xD9\xA0\r", false},
        // 1.۸۰: digits mixed.
        Twin{"mixed_digits", "1.\xDB\xB8\xDB\xB0", "1.80", "1.\x88\x80", "1.80", "70\r", false},
        // ا: a letter, echoed in its isolated form and refused like "a".
        Twin{"letter", "\xD8\xA7", "a", "\x90", "a", "", true},
        // ۱.۸kg: the height is taken and the weight refuses the letters left over.
        Twin{"left_over", "\xDB\xB1.\xDB\xB8kg", "1.8kg", "\x81.\x88kg", "1.8kg", "70\r", false}),
    [](const ::testing::TestParamInfo<Twin>& info) { return std::string(info.param.name); });

// At the choice, the red letters as a Persian layout types them: ا starts a round, خ leaves.
TEST(PersianChoice, AlefContinuesKhahExitsAndNothingElseActs) {
  CycleSession s;
  s.toHeightPrompt();
  s.type("1.8 70\r");
  ASSERT_TRUE(s.live.waitFor(atResult, 8s));
  const ExpectedScreen result = resultScreen(1.8f, 70, 3, 78, 32);
  // آ, H, O, Alt+o and Alt+خ: nothing.
  s.expectTheChoiceIgnores({"\xD8\xA2HO\x1bo", "\x1b\xD8\xAE"}, result);
  std::size_t frames = s.program.frames();
  s.type("\xD8\xA7");
  ASSERT_TRUE(s.live.waitFor([](const VtermScreen& v) {
    return showsBytes(v, 6, 10, varmotis::kBanner) && !atResult(v);
  }));
  EXPECT_GT(s.program.frames(), frames);
  ASSERT_TRUE(s.live.waitFor(waitingAtHeightPrompt));
  s.type("1.8 70\r");
  ASSERT_TRUE(s.live.waitFor(atResult, 8s));
  termios before = s.program.modesAtStart();
  s.type("\xD8\xAE");
  EXPECT_EQ(s.exitStatus(), 0);
  s.live.update();
  EXPECT_TRUE(sameModes(before, s.program.modes()));
  EXPECT_FALSE(s.live.screen().altScreen());
}

}  // namespace
