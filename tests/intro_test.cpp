#include "flow/intro.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "flow/intro_texts.hpp"
#include "pc/glyphs.hpp"
#include "support/memory_machine.hpp"

namespace {

// The presentation forms used by the intro, with the letter each one shows and
// whether that form joins the letter that follows it in reading order, and, where
// the set has both forms, whether it joins the one before.
struct Form {
  char32_t letter;
  bool joinsNext;
  int joinsPrevious = -1;  // -1: the set has one form for both
};
const std::map<char32_t, Form> kForms = {
    {U'\uFE8D', {U'\u0627', false, 0}}, {U'\uFE8E', {U'\u0627', false, 1}},  // alef
    {U'\uFE91', {U'\u0628', true}},                                          // beh initial
    {U'\uFEAD', {U'\u0631', false}},                                         // reh
    {U'\uFEA9', {U'\u062F', false}},                                         // dal
    {U'\uFBFC', {U'\u06CC', false}},    {U'\uFBFE', {U'\u06CC', true}},  // yeh isolated, initial
    {U'\uFEE3', {U'\u0645', true}},                                      // meem initial
    {U'\uFEE9', {U'\u0647', false}},    {U'\uFEEB', {U'\u0647', true}},  // heh isolated, initial
    {U'\uFB90', {U'\u06A9', true}},                                      // keheh initial
    {U'\uFEDF', {U'\u0644', true}},                                      // lam initial
    {U'\uFED3', {U'\u0641', true}},                                      // feh initial
    {U'\uFEB7', {U'\u0634', true}},                                      // sheen initial
};

TEST(Intro, LineThreeSaysPressAKeyToContinueInJoinedPersian) {
  const std::string line = varmotis::kIntroLine3;
  ASSERT_EQ(line.size(), 55u);
  // Reading order is right to left: walk the cells from the last one.
  std::u32string read;
  bool previousJoins = false;
  for (auto it = line.rbegin(); it != line.rend(); ++it) {
    char32_t glyph = pc::glyphOf(static_cast<std::uint8_t>(*it));
    if (glyph == U' ') {
      EXPECT_FALSE(previousJoins) << "a word ends in a joining form";
      if (!read.empty() && read.back() != U' ') read += U' ';
      previousJoins = false;
      continue;
    }
    auto form = kForms.find(glyph);
    ASSERT_NE(form, kForms.end()) << "unexpected glyph U+" << std::hex << uint32_t(glyph);
    if (form->second.joinsPrevious >= 0) {
      EXPECT_EQ(form->second.joinsPrevious == 1, previousJoins) << "wrong form of alef";
    }
    read += form->second.letter;
    previousJoins = form->second.joinsNext;
  }
  while (!read.empty() && read.back() == U' ') read.pop_back();
  EXPECT_EQ(read, U"برای ادامه کلیدی را فشار دهید");
  // Centred as the other lines: as many blanks on either side, give or take one.
  auto first = line.find_first_not_of(' ');
  auto last = line.find_last_not_of(' ');
  EXPECT_LE(std::abs(int(first) - int(54 - last)), 1);
}

TEST(Intro, PausesTwoSecondsThenTakesExactlyOneKeyCode) {
  pc::Machine& machine = testsupport::bootMemoryMachine();
  // F1, typed during the pause: 0 and then its scan code.
  machine.typeAhead().push(0x00);
  machine.typeAhead().push(0x3B);
  auto start = machine.now();
  varmotis::intro();
  EXPECT_GE(machine.now() - start, std::chrono::seconds(2));
  ASSERT_EQ(machine.typeAhead().size(), 1u);
  EXPECT_EQ(machine.typeAhead().pop(), 0x3B);
}

}  // namespace
