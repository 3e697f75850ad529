#pragma once
// Everything the program does for one family of terminals, in one table: what each family
// gets beyond what its terminfo entry says (terminal_caps.hpp). Each work-around goes only to
// the terminals it helps, as trying them in each showed; a terminal not known gets what every
// terminal got before the program asked (the override), which keeps the order where the
// terminal reorders and changes nothing in most others. Nothing else in the program looks at
// which terminal it is.

#include <optional>
#include <string_view>

#include "pc/terminal/terminal_caps.hpp"
#include "pc/terminal/terminal_identity.hpp"

namespace pc {

// Whether the resting cursor takes its cell's foreground (OSC 12, and OSC 112 on the way out).
enum class CursorColor {
  kAsTheEntrySays,  // where the terminfo entry has Cs and Cr
  kSet,             // also where it does not: the terminal takes both
  kLeftAlone,       // not even where it does: the terminal takes OSC 12 but not OSC 112
};

struct WorkArounds {
  // LEFT-TO-RIGHT OVERRIDE (U+202D) after the first cell of each row with a right-to-left
  // glyph: a terminal that reorders right-to-left text by itself, and ignores the BiDi modes,
  // keeps the row in the order it is written.
  bool ltrOverride = false;
  // Sent after the set-up's own modes, and put back first on every way out.
  std::string_view setup{};
  std::string_view restore{};
  CursorColor cursorColor = CursorColor::kAsTheEntrySays;
  // Each run of cells drawn in one font whose script is right-to-left is sent mirrored, for a
  // terminal that lays such a run out right to left (font_runs.hpp).
  bool mirrorRightToLeftRuns = false;
  // The colours the terminal takes, where its own TERM's entry (and COLORTERM) say fewer.
  std::optional<ColorMode> colorMode{};
  friend bool operator==(const WorkArounds&, const WorkArounds&) = default;
};

struct FamilyWorkArounds {
  TerminalFamily family;
  WorkArounds workArounds;
};

// mlterm reorders and shapes by itself (use_ctl) and ignores the BiDi modes; with the
// override it keeps the order but moves the row's last cells. Its own configuration sequence
// turns that off while the program runs, and on again: it answers no question of what the
// user had (without the secret of ~/.mlterm/challenge), and on is its default.
inline constexpr std::string_view kMltermCtlOff = "\x1b]5379;use_ctl=false\x07";
inline constexpr std::string_view kMltermCtlOn = "\x1b]5379;use_ctl=true\x07";

// Konsole's BiDi rendering reorders and shapes each run of text by itself, whatever the BiDi
// modes say: the forms sent come out as others (a dotless initial noon, a wrong final heh).
// Its profile-change sequence turns that off for the session while the program runs, and
// back on: Konsole keeps such a change in a profile of the session's own and cannot unset it,
// nor say what the user had, and on is its default.
inline constexpr std::string_view kKonsoleBidiOff = "\x1b]50;BidiRenderingEnabled=false\x07";
inline constexpr std::string_view kKonsoleBidiOn = "\x1b]50;BidiRenderingEnabled=true\x07";

inline constexpr FamilyWorkArounds kWorkAroundTable[] = {
    // Not known: as before the program asked.
    {TerminalFamily::kUnknown, {.ltrOverride = true}},
    // No reordering of their own. xterm's own TERM=xterm has 8 colours (brown as olive); it
    // has taken the 256-colour palette since patch 111, whatever TERM says.
    {TerminalFamily::kXterm, {.colorMode = ColorMode::k256}},
    {TerminalFamily::kAlacritty, {}},
    {TerminalFamily::kRxvt, {}},
    {TerminalFamily::kSt, {}},

    // Does not reorder in the renderers that show the forms right (canvas, WebGL).
    {TerminalFamily::kXtermJs, {}},
    // The override would shift every Persian row by one cell; OSC 112 does not put its own
    // cursor colour back.
    {TerminalFamily::kTerminology, {.cursorColor = CursorColor::kLeftAlone}},
    // Takes the BiDi modes.
    {TerminalFamily::kVte, {}},
    {TerminalFamily::kKonsole, {.setup = kKonsoleBidiOff, .restore = kKonsoleBidiOn}},
    // Its own TERM=mlterm has 8 colours (brown as yellow); it takes 24-bit colour.
    {TerminalFamily::kMlterm,
     {.setup = kMltermCtlOff, .restore = kMltermCtlOn, .colorMode = ColorMode::kTrueColor}},
    // Reorders each run of cells in one colour, whatever is sent: a setting of its own.
    {TerminalFamily::kQtermwidget, {}},
    // Takes OSC 12, which its entry spells with another ending.
    {TerminalFamily::kFoot, {.cursorColor = CursorColor::kSet}},
    // Lays out each run of cells in one font in its script's direction, whatever is sent; takes
    // OSC 12, which its terminfo entry does not list.
    {TerminalFamily::kKitty, {.cursorColor = CursorColor::kSet, .mirrorRightToLeftRuns = true}},
    // The terminal outside is not known: as before.
    {TerminalFamily::kTmux, {.ltrOverride = true}},
    {TerminalFamily::kScreen, {.ltrOverride = true}},
};

// Until the terminal has said who it is, or the time for that is up: the unknown terminal's,
// but the cursor's colour left alone, since not every terminal puts it back.
inline constexpr WorkArounds kUntilKnown{.ltrOverride = true,
                                         .cursorColor = CursorColor::kLeftAlone};

// The row of `family`; the unknown terminal's for a family without one.
const WorkArounds& workAroundsFor(TerminalFamily family);

inline bool setsCursorColor(const TerminalCaps& caps, const WorkArounds& workArounds) {
  return workArounds.cursorColor == CursorColor::kSet ||
         (workArounds.cursorColor == CursorColor::kAsTheEntrySays && caps.cursorColor);
}

}  // namespace pc
