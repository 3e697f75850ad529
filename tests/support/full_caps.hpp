#pragma once
// A terminal with every capability the painter can use (xterm's), for in-memory tests of the
// painter and the encoder.

#include "pc/terminal/terminal_caps.hpp"

namespace testsupport {

inline pc::TerminalCaps fullCaps(pc::ColorMode mode) {
  pc::TerminalCaps caps;
  caps.colorMode = mode;
  caps.backgroundErase = caps.eraseChars = caps.eraseLine = caps.scrollRegion = true;
  caps.scrollUpDown = caps.indexLineFeed = caps.reverseIndex = true;
  caps.columnAddress = caps.rowAddress = true;
  return caps;
}

}  // namespace testsupport
