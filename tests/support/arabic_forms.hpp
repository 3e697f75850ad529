#pragma once
// What a glyph shows of an Arabic letter, read from the Unicode character database (ICU), not
// from the program's own tables: which letter, and on which sides its form joins.

#include <string>

namespace testsupport {

struct LetterForm {
  bool letter = false;        // an Arabic letter or tatweel; false for anything else
  std::u32string base;        // the letter(s) it shows: one, or lam and alef for the ligature
  bool joinsRight = false;    // towards the letter before it in reading order (final, medial)
  bool joinsLeft = false;     // towards the letter after it (initial, medial)
  bool canJoinRight = false;  // its letter's joining type allows it (dual, right)
  bool canJoinLeft = false;   // dual-joining only
};

LetterForm letterForm(char32_t glyph);

}  // namespace testsupport
