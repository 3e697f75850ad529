#pragma once
// What the terminal can do, as its terminfo entry says, reduced to the sequences the painter
// knows how to send. A capability counts only in its usual ANSI form: an entry that spells
// one differently is taken not to have it, which costs bytes, never a wrong frame.

#include "pc/palette.hpp"

namespace pc {

// A terminal multiplexer between the program and the terminal it runs in.
enum class Multiplexer { kNone, kScreen, kTmux };

struct TerminalCaps {
  ColorMode colorMode = ColorMode::k16;
  // GNU screen (STY set) and tmux (TMUX set) drop the BiDi modes: they reach the terminal
  // outside only through the multiplexer's pass-through.
  Multiplexer multiplexer = Multiplexer::kNone;
  // bce: erased cells and rows scrolled in take the pen's background, not the default one.
  bool backgroundErase = false;
  bool eraseChars = false;    // ech: CSI n X
  bool eraseLine = false;     // el: CSI K
  bool scrollRegion = false;  // csr: CSI top ; bottom r (and CSI r for the whole screen)
  bool scrollUpDown = false;  // indn and rin: CSI n S, CSI n T
  // ind and ri: at a region's bottom (top) row they scroll it up (down) one row.
  bool indexReverse = false;
  bool indexIsLineFeed = true;  // ind is LF, else ESC D; ri is ESC M
  bool columnAddress = false;   // hpa: CSI n G
  bool rowAddress = false;      // vpa: CSI n d
  // Cs and Cr: the cursor's colour set (OSC 12 ; #rrggbb BEL) and put back (OSC 112 BEL).
  bool cursorColor = false;

  // What every ANSI terminal has: CUP, CR, BS, CUF/CUB/CUU/CUD, ED, SGR in 16 colours.
  static TerminalCaps safeSubset() { return {}; }
  // All of the above (xterm's) but the cursor's colour, in `mode`.
  static TerminalCaps full(ColorMode mode);
  friend bool operator==(const TerminalCaps&, const TerminalCaps&) = default;
};

// The capabilities of terminal type `term` (TERM; null or empty: not set) from its terminfo
// entry, the safe subset when there is none. COLORTERM "truecolor" or "24bit" gives 24-bit
// colour; an entry of 256 colours or more gives 256, else 16. `inTmux` (TMUX set): tmux erases
// in the background colour whatever its TERM says.
TerminalCaps capsFromTerminfo(const char* term, const char* colorterm, bool inTmux);

}  // namespace pc
