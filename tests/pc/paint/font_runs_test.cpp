#include "pc/paint/font_runs.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Row 1 of a frame holding `glyphs` from column 1 on, each in its own colour.
pc::Frame rowOf(const std::u32string& glyphs) {
  pc::Frame frame;
  for (int x = 1; x <= pc::kColumns; ++x) {
    char32_t glyph = x <= static_cast<int>(glyphs.size()) ? glyphs[x - 1] : U' ';
    frame.at(x, 1) = pc::Look{glyph, static_cast<std::int8_t>(x % 16), 1, false};
  }
  return frame;
}

std::u32string glyphsOf(const pc::Frame& frame, std::size_t count) {
  std::u32string out;
  for (int x = 1; x <= static_cast<int>(count); ++x) out += frame.at(x, 1).glyph;
  return out;
}

// Runs end at blanks and at frame lines and blocks; a run whose first letter with a script
// is Arabic is mirrored, brackets swapped; colours stay where they were.
TEST(FontRuns, RightToLeftRunsAreMirroredInPlace) {
  struct Case {
    const char* name;
    std::u32string in, out;
  } cases[] = {
      {"a word", U"\uFEE3\uFEE4\uFEE2 x", U"\uFEE2\uFEE4\uFEE3 x"},
      {"words apart", U"\uFE8D\uFEAD \uFEE1\uFEEE", U"\uFEAD\uFE8D \uFEEE\uFEE1"},
      {"Latin stays", U"BMI \uFE8D\uFEAD", U"BMI \uFEAD\uFE8D"},
      {"digits and a point with a letter", U"\u06F1.\u06F4", U"\u06F4.\u06F1"},
      {"ASCII digits alone stay", U"12.96 ", U"12.96 "},
      {"punctuation first, then a letter", U"!\uFEA9\uFEE6", U"\uFEE6\uFEA9!"},
      {"a Latin letter first", U"A\uFEA9", U"A\uFEA9"},
      {"brackets swapped", U"(\uFEE3\uFEE4)", U"(\uFEE4\uFEE3)"},
      {"frame lines end a run", U"\u2551\uFE8D\uFEAD\u2551", U"\u2551\uFEAD\uFE8D\u2551"},
      {"blocks too", U"\u2588\uFE8D\uFEAD\u2588", U"\u2588\uFEAD\uFE8D\u2588"},
      {"up to the row's end", std::u32string(78, U' ') + U"\uFE8D\uFEAD",
       std::u32string(78, U' ') + U"\uFEAD\uFE8D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Frame frame = rowOf(c.in);
    pc::mirrorRightToLeftRuns(frame);
    EXPECT_EQ(glyphsOf(frame, c.out.size()), c.out);
    for (int x = 1; x <= pc::kColumns; ++x) EXPECT_EQ(frame.at(x, 1).fg, x % 16);
  }
}

}  // namespace
