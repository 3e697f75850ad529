#include "flow/intro.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "flow/intro_texts.hpp"
#include "pc/display/glyphs.hpp"
#include "screen/console.hpp"
#include "support/arabic_forms.hpp"
#include "support/memory_machine.hpp"

namespace {

// Line 3 as the terminal shows it: each cell's joined glyph, read through the Unicode character
// database. Reading order is right to left: walk the cells from the last one.
TEST(Intro, LineThreeSaysPressAKeyToContinueInJoinedPersian) {
  const std::string line = varmotis::kIntroLine3;
  ASSERT_EQ(line.size(), 55u);
  std::u32string read;
  bool previousJoins = false;  // the cell to the right joins towards this one
  for (std::size_t i = line.size(); i-- > 0;) {
    std::uint8_t right = i + 1 < line.size() ? static_cast<std::uint8_t>(line[i + 1]) : ' ';
    char32_t glyph = pc::joinedGlyph(static_cast<std::uint8_t>(line[i]), right);
    if (glyph == U' ') {
      EXPECT_FALSE(previousJoins) << "a word ends in a joining form";
      if (!read.empty() && read.back() != U' ') read += U' ';
      previousJoins = false;
      continue;
    }
    testsupport::LetterForm form = testsupport::letterForm(glyph);
    ASSERT_TRUE(form.letter) << "unexpected glyph U+" << std::hex << uint32_t(glyph);
    EXPECT_EQ(form.joinsRight, previousJoins) << "cell " << i + 1 << " of the line";
    read += form.base;
    previousJoins = form.joinsLeft;
  }
  EXPECT_FALSE(previousJoins);
  while (!read.empty() && read.back() == U' ') read.pop_back();
  EXPECT_EQ(read, U"برای ادامه کلیدی را فشار دهید");
  // Centred as the other lines: as many blanks on either side, give or take one.
  auto first = line.find_first_not_of(' ');
  auto last = line.find_last_not_of(' ');
  EXPECT_LE(std::abs(int(first) - int(54 - last)), 1);
}

TEST(Intro, PausesTwoSecondsThenTakesExactlyOneKeyCode) {
  // F1, typed during the pause: 0 and then its scan code.
  pc::Machine& machine = testsupport::bootMemoryMachine(true, std::string_view("\x00\x3B", 2));
  auto start = machine.now();
  varmotis::intro();
  EXPECT_GE(machine.now() - start, std::chrono::seconds(2));
  EXPECT_EQ(varmotis::getch(), 0x3B);
  EXPECT_EQ(varmotis::getch(), -1);
}

}  // namespace
