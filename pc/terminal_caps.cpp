/*
 * Builds a TerminalCaps from a terminfo entry, COLORTERM and the tmux flag. capsFromTerminfo
 * starts from the safe subset, loads the entry through TerminfoEntry and turns on what matches the
 * exact strings listed here. The lookups read the library's current terminal, so they belong
 * inside the entry's lifetime, after ok(). tmux and COLORTERM come last and hold even without an
 * entry.
 */
#include "pc/terminal_caps.hpp"

#include <term.h>  // its macros name capabilities: kept to this file

#include <string_view>

namespace pc {

namespace {

// The entry's string without its padding ($<n>), empty when the entry lacks it.
std::string_view stringCap(const char* name) {
  char* value = ::tigetstr(name);
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string_view text(value);
  // Cut at the first "$<": "\x1b[K$<3>" becomes "\x1b[K" and so equals the plain form.
  auto pad = text.find("$<");
  return pad == std::string_view::npos ? text : text.substr(0, pad);
}

bool hasForm(const char* name, std::string_view form) { return stringCap(name) == form; }

bool hasFlag(const char* name) { return ::tigetflag(name) > 0; }

// The entry loaded for as long as it is read; the one loaded before (if any) is current again
// afterwards.
class TerminfoEntry {
 public:
  explicit TerminfoEntry(const char* term) : before_(cur_term) {
    int error = 0;
    // With &error given, setupterm returns on failure; with a null pointer it would print a
    // message and exit.
    ok_ = ::setupterm(term, -1, &error) == 0 && error == 1;
    mine_ = cur_term != before_ ? cur_term : nullptr;
  }
  ~TerminfoEntry() {
    // The old entry is made current before ours is freed, so cur_term never points at freed
    // memory.
    if (mine_ == nullptr) return;
    ::set_curterm(before_);
    ::del_curterm(mine_);
  }
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;
  bool ok() const { return ok_ && mine_ != nullptr; }

 private:
  TERMINAL* before_;
  TERMINAL* mine_ = nullptr;
  bool ok_ = false;
};

bool trueColorFrom(const char* colorterm) {
  if (colorterm == nullptr) return false;
  std::string_view value(colorterm);
  return value == "truecolor" || value == "24bit";
}

}  // namespace

TerminalCaps TerminalCaps::full(ColorMode mode) {
  TerminalCaps caps;
  caps.colorMode = mode;
  caps.backgroundErase = caps.eraseChars = caps.eraseLine = caps.scrollRegion = caps.scrollUpDown =
      true;
  caps.indexReverse = caps.columnAddress = caps.rowAddress = true;
  return caps;
}

TerminalCaps capsFromTerminfo(const char* term, const char* colorterm, bool inTmux) {
  TerminalCaps caps = TerminalCaps::safeSubset();
  if (term != nullptr && *term != '\0') {
    TerminfoEntry entry(term);
    if (entry.ok()) {
      caps.backgroundErase = hasFlag("bce");
      caps.eraseChars = hasForm("ech", "\x1b[%p1%dX");
      caps.eraseLine = hasForm("el", "\x1b[K");
      caps.scrollRegion = hasForm("csr", "\x1b[%i%p1%d;%p2%dr");
      caps.scrollUpDown = hasForm("indn", "\x1b[%p1%dS") && hasForm("rin", "\x1b[%p1%dT");
      caps.indexIsLineFeed = hasForm("ind", "\n");
      // The literal is split because \x takes every hex digit that follows, and D is one.
      caps.indexReverse = (caps.indexIsLineFeed || hasForm("ind",
                                                           "\x1b"
                                                           "D")) &&
                          hasForm("ri", "\x1bM");
      caps.columnAddress = hasForm("hpa", "\x1b[%i%p1%dG");
      caps.rowAddress = hasForm("vpa", "\x1b[%i%p1%dd");
      caps.cursorColor = hasForm("Cs", "\x1b]12;%p1%s\x07") && hasForm("Cr", "\x1b]112\x07");
      // A missing count is negative, which leaves the default of 16 colours.
      if (::tigetnum("colors") >= 256) caps.colorMode = ColorMode::k256;
    }
  }
  if (inTmux) caps.backgroundErase = true;
  if (trueColorFrom(colorterm)) caps.colorMode = ColorMode::kTrueColor;
  return caps;
}

}  // namespace pc
