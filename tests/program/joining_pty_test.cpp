// Persian reads joined: every text the real program shows, read back through the terminal
// emulator and checked against the Unicode character database, letter by letter and pair by pair.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "flow/cycle_texts.hpp"
#include "flow/evaluate.hpp"
#include "flow/intro_texts.hpp"
#include "pc/display/glyphs.hpp"
#include "support/arabic_forms.hpp"
#include "support/live_screen.hpp"
#include "support/program_screens.hpp"
#include "support/pty_process.hpp"
#include "support/utf8_text.hpp"

namespace {

using namespace testsupport;
using namespace varmotis;

// Whether the cells from (x, y) show these bytes: each letter as some form of its own letter,
// anything else as its own glyph.
bool showsLetters(const VtermScreen& s, int x, int y, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char32_t own = pc::glyphOf(static_cast<std::uint8_t>(bytes[i]));
    char32_t shown = s.glyph(x + static_cast<int>(i), y);
    LetterForm letter = letterForm(own);
    if (letter.letter ? letterForm(shown).base != letter.base : shown != (own == 0 ? U' ' : own)) {
      return false;
    }
  }
  return true;
}

// Every pair of neighbouring letter cells on rows 1..24: the right one joins towards the left
// one exactly when the left one joins back. Counts the pairs in `pairs`.
testing::AssertionResult pairsAgree(const VtermScreen& s, int& pairs) {
  std::ostringstream faults;
  int bad = 0;
  pairs = 0;
  for (int y = 1; y <= 24; ++y) {
    for (int x = 1; x < 80; ++x) {
      LetterForm left = letterForm(s.glyph(x, y)), right = letterForm(s.glyph(x + 1, y));
      if (!left.letter || !right.letter) continue;
      ++pairs;
      if (left.joinsRight == right.joinsLeft) continue;
      if (++bad <= 6) {
        faults << "\n  cells " << x << "-" << x + 1 << " of row " << y << ": U+" << std::hex
               << uint32_t(s.glyph(x, y)) << " U+" << uint32_t(s.glyph(x + 1, y)) << std::dec;
      }
    }
  }
  if (bad == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << bad << " pairs of letters disagree" << faults.str();
}

// The text shows its letters where it is written, and the screen's letters agree pair by pair.
testing::AssertionResult readsJoined(const VtermScreen& s, int x, int y, std::string_view bytes) {
  if (!showsLetters(s, x, y, bytes)) {
    return testing::AssertionFailure()
           << "row " << y << " from column " << x << " does not show its letters: " << s.rowText(y);
  }
  int pairs = 0;
  testing::AssertionResult agree = pairsAgree(s, pairs);
  if (!agree) return agree;
  if (pairs == 0) return testing::AssertionFailure() << "no neighbouring letters on the screen";
  return testing::AssertionSuccess();
}

// The column where row y shows the text, 0 when it does not.
int columnOf(const VtermScreen& s, int y, std::string_view bytes) {
  for (int x = 1; x + static_cast<int>(bytes.size()) - 1 <= 80; ++x) {
    if (showsLetters(s, x, y, bytes)) return x;
  }
  return 0;
}

std::string utf8(std::u32string_view glyphs) {
  std::string out;
  for (char32_t c : glyphs) testsupport::appendUtf8(c, out);
  return out;
}

struct Session {
  Sandbox dir;
  PtyProcess program{{.cwd = dir.path()}};
  LiveScreen live{program};
};

TEST(Joining, TheIntroLinesReadJoined) {
  Session s;
  ASSERT_TRUE(s.program.waitFrames(1));
  ASSERT_TRUE(
      s.live.waitFor([](const VtermScreen& v) { return showsLetters(v, 13, 14, kIntroLine4); }));
  const char* const lines[] = {kIntroLine1, kIntroLine2, kIntroLine3, kIntroLine4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(readsJoined(s.live.screen(), 13, 11 + i, lines[i])) << "intro line " << i + 1;
  }
}

TEST(Joining, TheBannerPromptsResultsAndLabelsReadJoined) {
  Session s;
  ASSERT_TRUE(s.program.waitFrames(1));
  s.program.send("k");
  struct Run {
    float l, w;  // a height and weight that reach one category
  };
  const Run runs[] = {{1.80f, 50}, {1.80f, 70}, {2.0f, 110}, {1.70f, 100}, {1.50f, 100}};
  std::string labels = std::string(kLabel1) + kLabel2 + kLabel3 + kLabel4;
  for (std::int16_t category = 0; category < 5; ++category) {
    const Run& run = runs[category];
    SCOPED_TRACE(testing::Message() << "category " << category);
    ASSERT_TRUE(s.live.waitFor(atHeightPrompt));
    EXPECT_TRUE(readsJoined(s.live.screen(), 6, 4, kBanner)) << "banner";
    EXPECT_TRUE(readsJoined(s.live.screen(), 33, 12, kHeightPrompt)) << "height prompt";
    std::ostringstream height, weight;
    height << run.l << "\r";
    weight << run.w << "\r";
    s.program.send(height.str());
    ASSERT_TRUE(s.live.waitFor(atWeightPrompt));
    EXPECT_TRUE(readsJoined(s.live.screen(), 30, 12, kWeightPrompt)) << "weight prompt";
    s.program.send(weight.str());
    ASSERT_TRUE(s.live.waitFor(atResult, 8s));

    std::int16_t index, ni;
    char msg[3][200];
    evaluate(run.l, run.w, index, ni, msg[0], msg[1], msg[2]);
    ASSERT_EQ(ni, category);
    const VtermScreen& screen = s.live.screen();
    EXPECT_TRUE(readsJoined(screen, 6, 4, kBanner)) << "banner";
    for (int line = 0; line < 3; ++line) {
      int x = columnOf(screen, 10 + line, msg[line]);
      ASSERT_NE(x, 0) << "result line " << line + 1 << " not shown: " << screen.rowText(10 + line);
      EXPECT_TRUE(readsJoined(screen, x, 10 + line, msg[line])) << "result line " << line + 1;
    }
    int x = columnOf(screen, 14, labels);
    ASSERT_NE(x, 0) << screen.rowText(14);
    EXPECT_TRUE(readsJoined(screen, x, 14, labels)) << "labels";
    s.program.send("h");
  }
}

// Words that show the rule, as a user reads them on the screens.
TEST(Joining, WordsReadAsPersianWritesThem) {
  struct Word {
    const char* reads;
    int row;                // of the screen it is on
    std::u32string glyphs;  // left to right
  };
  const Word intro[] = {
      {"barnameh", 11, U"\uFEEA\uFEE3\uFE8E\uFEE7\uFEAE\uFE91"},
      {"negaresh", 11, U"\uFEB5\uFEAD\uFE8E\uFB95\uFEE7"},
      {"edameh", 13, U"\uFEEA\uFEE3\uFE8D\uFEA9\uFE8D"},
  };
  const Word banner[] = {
      {"keh", 4, U" \uFEEA\uFB90 "},
      // The final yeh keeps the break before sheen.
      {"mishavad", 4, U" \uFEA9\uFEEE\uFEB7\uFBFD\uFEE3 "},
  };
  const Word result[] = {
      {"khorooj", 14, U"\uFE9D\uFEED\uFEAE\uFEA7"},
      {"edameh", 14, U"\uFEEA\uFEE3\uFE8D\uFEA9\uFE8D"},
      {"laghartar", 11, U" \uFEAE\uFE97\uFEAE\uFECF\uFEFB "},
  };
  auto check = [](const VtermScreen& screen, const Word& w) {
    EXPECT_NE(screen.rowText(w.row).find(utf8(w.glyphs)), std::string::npos)
        << w.reads << " on row " << w.row << ": " << screen.rowText(w.row);
  };
  Session s;
  ASSERT_TRUE(s.program.waitFrames(1));
  ASSERT_TRUE(
      s.live.waitFor([](const VtermScreen& v) { return showsLetters(v, 13, 14, kIntroLine4); }));
  for (const Word& w : intro) check(s.live.screen(), w);
  s.program.send("k");
  ASSERT_TRUE(s.live.waitFor(atHeightPrompt));
  for (const Word& w : banner) check(s.live.screen(), w);
  s.program.send("1.80 70\r");
  ASSERT_TRUE(s.live.waitFor(atResult, 8s));
  for (const Word& w : result) check(s.live.screen(), w);
}

}  // namespace
