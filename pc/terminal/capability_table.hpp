#pragma once
// The terminfo capabilities the painter uses, one row each: the sequence's name, its terminfo
// name, the one form of it that counts and the TerminalCaps member it sets. An entry whose
// string has another form is taken not to have it, which costs bytes, never a wrong frame. A
// member that two rows set is set only when the entry has both. The terminfo reader, the
// encoder and the tests' check of a paint stream all read these rows.

#include <string_view>

#include "pc/terminal/terminal_caps.hpp"

namespace pc {

struct Capability {
  std::string_view sequence;   // what the sequence is called
  std::string_view terminfo;   // the capability's terminfo name
  std::string_view form;       // its string, padding ($<n>) left out
  bool TerminalCaps::*member;  // set when the entry has this form
};

inline constexpr Capability kCapabilities[] = {
    {"ECH", "ech", "\x1b[%p1%dX", &TerminalCaps::eraseChars},
    {"EL", "el", "\x1b[K", &TerminalCaps::eraseLine},
    {"DECSTBM", "csr", "\x1b[%i%p1%d;%p2%dr", &TerminalCaps::scrollRegion},
    {"SU", "indn", "\x1b[%p1%dS", &TerminalCaps::scrollUpDown},
    {"SD", "rin", "\x1b[%p1%dT", &TerminalCaps::scrollUpDown},
    {"LF", "ind", "\n", &TerminalCaps::indexLineFeed},
    {"IND", "ind", "\x1b\x44", &TerminalCaps::indexEscD},  // ESC D
    {"RI", "ri", "\x1bM", &TerminalCaps::reverseIndex},
    {"CHA", "hpa", "\x1b[%i%p1%dG", &TerminalCaps::columnAddress},
    {"VPA", "vpa", "\x1b[%i%p1%dd", &TerminalCaps::rowAddress},
    {"OSC 12", "Cs", "\x1b]12;%p1%s\x07", &TerminalCaps::cursorColor},
    {"OSC 112", "Cr", "\x1b]112\x07", &TerminalCaps::cursorColor},
};

// The row of the sequence called `sequence`; a name the table lacks does not compile.
consteval const Capability& capability(std::string_view sequence) {
  for (const Capability& row : kCapabilities) {
    if (row.sequence == sequence) return row;
  }
  throw "no such capability";
}

}  // namespace pc
