#pragma once
// The program's screens as a test recognises them through the terminal.

#include "flow/cycle_texts.hpp"
#include "flow/intro_texts.hpp"
#include "pc/glyphs.hpp"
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

}  // namespace testsupport
