#pragma once
// The program's screens as a test recognises them through the terminal.

#include <cstdint>

#include "flow/cycle_texts.hpp"
#include "flow/evaluate.hpp"
#include "flow/intro_texts.hpp"
#include "pc/display/glyphs.hpp"
#include "support/expected_screen.hpp"
#include "support/live_screen.hpp"

namespace testsupport {

// The intro with its first line, which needs more than ASCII.
inline bool atIntro(const VtermScreen& s) { return showsBytes(s, 13, 11, varmotis::kIntroLine1); }
inline bool atHeightPrompt(const VtermScreen& s) {
  return showsBytes(s, 33, 12, varmotis::kHeightPrompt) && s.cursorRow() == 12;
}
// Nothing typed yet: the cursor waits where the typing starts.
inline bool waitingAtHeightPrompt(const VtermScreen& s) {
  return atHeightPrompt(s) && s.cursorCol() == 28;
}
inline bool atWeightPrompt(const VtermScreen& s) {
  return showsBytes(s, 30, 12, varmotis::kWeightPrompt) && s.cursorRow() == 12;
}
// The cursor rests after the exit label's red first letter, with the frame to its right.
inline bool atResult(const VtermScreen& s) {
  return s.cursorRow() == 14 && s.glyph(s.cursorCol() - 1, 14) == pc::joinedGlyph(0xA1, ' ');
}
// The typing cells from..to of row 12 are blank again: the box was drawn afresh.
inline bool typingCleared(const VtermScreen& s, int from, int to) {
  for (int x = from; x <= to; ++x)
    if (s.glyph(x, 12) != U' ') return false;
  return true;
}

// The result screen for a height and weight: the panel on columns x1..x2, the labels from
// column `labels` on.
inline ExpectedScreen resultScreen(float l, float w, int x1, int x2, int labels) {
  using namespace varmotis;
  std::int16_t index, category;
  char msg1[200], msg2[200], msg3[200];
  evaluate(l, w, index, category, msg1, msg2, msg3);
  ExpectedScreen s(0x64);
  s.box(5, 3, 74, 5, kDoubleFrame, 0x1F).shadow(5, 3, 74, 5).text(6, 4, kBanner, 0x1F);
  s.box(x1, 9, x2, 13, "\xC9\xCD\xBB\xBA \xBA\xC7\xC4\xB6", 0x70);
  s.box(x1, 13, x2, 15, "\xC7\xC4\xB6\xBA \xBA\xC8\xCD\xBC", 0x70).shadow(x1, 9, x2, 15);
  s.text(x1 + 3, 10, msg1, 0x74).text(x1 + 3, 11, msg2, 0x70).text(x1 + 3, 12, msg3, 0x71);
  s.text(labels, 14, kLabel1, 0x70).text(labels + 4, 14, kLabel2, 0x74);
  s.text(labels + 5, 14, kLabel3, 0x70).text(labels + 15, 14, kLabel4, 0x74);
  return s;
}

// Every cell blank in the terminal's default colours: the normal screen as a program that
// restored everything leaves it.
inline bool blankInDefaultColours(const VtermScreen& s) {
  for (int row = 1; row <= s.rows(); ++row)
    for (int col = 1; col <= s.cols(); ++col)
      if (s.glyph(col, row) != U' ' || s.bgIndex(col, row) != -2) return false;
  return true;
}

}  // namespace testsupport
