#pragma once
// The one form of each terminfo capability the painter uses, as an entry spells it: an entry
// whose capability has another form is taken not to have it. What the terminal is told it can
// do and what a check of the paint stream accepts both read this table.

#include <string_view>

namespace pc {

struct CapabilityForm {
  std::string_view name;  // the terminfo name
  std::string_view form;  // its string, padding ($<n>) left out
};

inline constexpr CapabilityForm kEraseCharsForm{"ech", "\x1b[%p1%dX"};            // CSI n X
inline constexpr CapabilityForm kEraseLineForm{"el", "\x1b[K"};                   // CSI K
inline constexpr CapabilityForm kScrollRegionForm{"csr", "\x1b[%i%p1%d;%p2%dr"};  // CSI t ; b r
inline constexpr CapabilityForm kScrollUpForm{"indn", "\x1b[%p1%dS"};             // CSI n S
inline constexpr CapabilityForm kScrollDownForm{"rin", "\x1b[%p1%dT"};            // CSI n T
inline constexpr CapabilityForm kIndexLineFeedForm{"ind", "\n"};                  // LF
inline constexpr CapabilityForm kIndexEscDForm{"ind",
                                               "\x1b"
                                               "D"};                          // ESC D
inline constexpr CapabilityForm kReverseIndexForm{"ri", "\x1bM"};             // ESC M
inline constexpr CapabilityForm kColumnAddressForm{"hpa", "\x1b[%i%p1%dG"};   // CSI n G
inline constexpr CapabilityForm kRowAddressForm{"vpa", "\x1b[%i%p1%dd"};      // CSI n d
inline constexpr CapabilityForm kCursorColorForm{"Cs", "\x1b]12;%p1%s\x07"};  // OSC 12 ; c BEL
inline constexpr CapabilityForm kCursorResetForm{"Cr", "\x1b]112\x07"};       // OSC 112 BEL

// The string capabilities above, each once: what is read of an entry.
inline constexpr std::string_view kFormNames[] = {"ech", "el",  "csr", "indn", "rin", "ind",
                                                  "ri",  "hpa", "vpa", "Cs",   "Cr"};

}  // namespace pc
