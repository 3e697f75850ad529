#pragma once
// What the terminal can do, reduced to the sequences the painter knows how to send: one pure
// function of what TERM's terminfo entry says and of the environment. A capability counts only
// in its usual ANSI form (capability_table.hpp): an entry that spells one differently is taken
// not to have it, which costs bytes, never a wrong frame.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "pc/display/palette.hpp"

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
  bool indexLineFeed = false;  // ind as LF
  bool indexEscD = false;      // ind as ESC D
  bool reverseIndex = false;   // ri: ESC M
  bool columnAddress = false;  // hpa: CSI n G
  bool rowAddress = false;     // vpa: CSI n d
  // Cs and Cr: the cursor's colour set (OSC 12 ; #rrggbb BEL) and put back (OSC 112 BEL).
  bool cursorColor = false;

  // What every ANSI terminal has: CUP, CR, BS, CUF/CUB/CUU/CUD, ED, SGR in 16 colours.
  static TerminalCaps safeSubset() { return {}; }
  friend bool operator==(const TerminalCaps&, const TerminalCaps&) = default;
};

struct Capability;  // a row of the capability table (capability_table.hpp)

// What a terminfo entry says of the capabilities the painter asks about.
struct TerminfoFacts {
  bool backgroundErase = false;  // bce
  int colors = -1;               // colors; -1 when absent
  // The strings of the capability table's rows the entry has, padding left out.
  std::map<std::string, std::string, std::less<>> strings;

  // Whether the entry has the row's capability in the row's form.
  bool has(const Capability& row) const;
};

// The entry of terminal type `term` from the terminfo library; none when there is none.
std::optional<TerminfoFacts> readTerminfo(const std::string& term);

// What of the environment changes what the terminal can do.
struct TerminalEnvironment {
  std::string term;       // TERM; empty when not set
  std::string colorterm;  // COLORTERM; empty when not set
  bool inScreen = false;  // STY set: inside GNU screen
  bool inTmux = false;    // TMUX set: inside tmux

  static TerminalEnvironment ofProcess();  // this process's variables
};

// The capabilities under `env` of a terminal whose entry is `entry`; with none, the safe subset
// and what the environment adds.
// COLORTERM "truecolor" or "24bit" gives 24-bit colour, except inside GNU screen, which passes
// the outer terminal's COLORTERM on yet has no 24-bit colour of its own (every cell would show
// black on white); an entry of 256 colours or more gives 256, else 16. Inside tmux cells are
// erased in the background colour whatever its TERM says.
TerminalCaps terminalCaps(const std::optional<TerminfoFacts>& entry,
                          const TerminalEnvironment& env);

// The capabilities of this process's terminal under its environment, its entry read so that
// it cannot hurt (terminfo_reader.hpp).
TerminalCaps readTerminalCaps();

}  // namespace pc
