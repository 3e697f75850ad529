#pragma once
// What a terminal says of itself when asked at the start, before its cursor report: the key
// decoder takes the answers out of the key stream, the terminal's family is told from them.

#include <cstddef>
#include <optional>
#include <string>

namespace pc {

// Secondary device attributes: CSI > Pp ; Pv ; Pc c.
struct SecondaryAttributes {
  int type = 0;       // Pp: the terminal it models (41 VT420, 65 VT525, ...) or its own number
  int version = 0;    // Pv: its firmware or program version
  int cartridge = 0;  // Pc
  friend bool operator==(const SecondaryAttributes&, const SecondaryAttributes&) = default;
};

struct TerminalAnswers {
  // XTVERSION: DCS > | text ST, the text as sent ("XTerm(379)", "kitty(0.26.5)", "tmux 3.3a").
  std::optional<std::string> version;
  std::optional<SecondaryAttributes> attributes;
  friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

// The longest version text kept: the names terminals give fit well within it.
inline constexpr std::size_t kLongestVersionText = 64;

}  // namespace pc
