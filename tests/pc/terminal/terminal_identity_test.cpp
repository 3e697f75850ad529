/*
 * Checks which family a terminal is taken for, from its own answers and from environment
 * variables, and that the table of work-arounds has one row for each family. The first test runs
 * identify() over kTerminals, whose rows go from terminals at their defaults, through answers that
 * contradict the environment and terminals that stay silent, to ones that must remain unknown. The
 * second walks the family values as numbers. Both print families through nameOf(), so the order of
 * the enumerators matters to both.
 */
#include "pc/terminal/terminal_identity.hpp"

#include <gtest/gtest.h>

#include <iterator>

#include "pc/terminal/work_arounds.hpp"

namespace {

using pc::IdentityEnvironment;
using pc::SecondaryAttributes;
using pc::TerminalAnswers;
using pc::TerminalFamily;

// One terminal: what it answered, what the environment holds, and the family that must come out.
// The name is only for the failure message.
struct Case {
  const char* name;
  // The version text, then the secondary attributes; either may be missing, and {} means that
  // neither came. No single number settles the family: 0 comes first for QTerminal, xterm.js and
  // Alacritty, which differ in the second (115, 276 and 1700), while Konsole shares the 115 and
  // has 1 in front.
  TerminalAnswers answers;
  // Variables a row does not name keep their defaults and count as not set. The rows name them in
  // the order of the struct's members, as designated initializers require. TERM=xterm-256color is
  // shared by several families here, so on its own it must lead to kUnknown.
  IdentityEnvironment env;
  TerminalFamily family;
};

// Each terminal as it answers at its default settings, and the environment it sets.
const Case kTerminals[] = {
    {"xterm 379",
     {"XTerm(379)", SecondaryAttributes{41, 379, 0}},
     {.term = "xterm", .xtermVersion = "XTerm(379)"},
     TerminalFamily::kXterm},
    {"GNOME Terminal (VTE 0.70)",
     {std::nullopt, SecondaryAttributes{65, 7006, 1}},
     {.term = "xterm-256color", .vteVersion = "7006"},
     TerminalFamily::kVte},
    {"VTE that names itself", {"VTE(7600)", std::nullopt}, {}, TerminalFamily::kVte},
    {"Konsole 22.12",
     {"Konsole 22.12.3", SecondaryAttributes{1, 115, 0}},
     {.term = "xterm-256color", .konsoleVersion = "221203"},
     TerminalFamily::kKonsole},
    {"QTerminal 1.2",
     {std::nullopt, SecondaryAttributes{0, 115, 0}},
     {.term = "xterm-256color"},
     TerminalFamily::kQtermwidget},
    {"kitty 0.26",
     {"kitty(0.26.5)", SecondaryAttributes{1, 4000, 26}},
     {.term = "xterm-kitty", .kittyWindowId = "1"},
     TerminalFamily::kKitty},
    {"mlterm 3.9",
     {std::nullopt, SecondaryAttributes{24, 279, 0}},
     {.term = "mlterm", .mlterm = "3.9.0"},
     TerminalFamily::kMlterm},
    {"Terminology 1.13",
     {"terminology 1.13.0", SecondaryAttributes{61, 337, 0}},
     {.term = "xterm-256color", .termProgram = "terminology", .terminology = "1"},
     TerminalFamily::kTerminology},
    {"Alacritty",
     {std::nullopt, SecondaryAttributes{0, 1700, 1}},
     {.term = "alacritty", .alacrittyWindowId = "2097159"},
     TerminalFamily::kAlacritty},
    {"rxvt-unicode 9.30",
     {std::nullopt, SecondaryAttributes{85, 95, 0}},
     {.term = "rxvt-unicode-256color"},
     TerminalFamily::kRxvt},
    {"st 0.9, which answers neither", {}, {.term = "st-256color"}, TerminalFamily::kSt},
    {"foot",
     {"foot(1.13.1)", SecondaryAttributes{1, 11301, 0}},
     {.term = "foot"},
     TerminalFamily::kFoot},
    {"xterm.js 5.5, which sets nothing",
     {std::nullopt, SecondaryAttributes{0, 276, 0}},
     {.term = "xterm-256color"},
     TerminalFamily::kXtermJs},
    {"VS Code's terminal (xterm.js)",
     {},
     {.term = "xterm-256color", .termProgram = "vscode"},
     TerminalFamily::kXtermJs},
    {"tmux 3.3a",
     {"tmux 3.3a", SecondaryAttributes{84, 0, 0}},
     {.term = "tmux-256color", .termProgram = "tmux", .tmux = "/tmp/tmux-0/default,1,0"},
     TerminalFamily::kTmux},
    {"GNU screen 4.9",
     {std::nullopt, SecondaryAttributes{83, 40900, 0}},
     {.term = "screen", .sty = "1234.pts-0.host"},
     TerminalFamily::kScreen},

    // The answers decide over the environment, which may be another terminal's.
    {"tmux in GNOME Terminal",
     {"tmux 3.3a", SecondaryAttributes{84, 0, 0}},
     {.term = "tmux-256color", .tmux = "/tmp/tmux-0/default,1,0", .vteVersion = "7006"},
     TerminalFamily::kTmux},
    {"xterm started from Konsole",
     {"XTerm(379)", SecondaryAttributes{41, 379, 0}},
     {.term = "xterm", .konsoleVersion = "221203", .xtermVersion = "XTerm(379)"},
     TerminalFamily::kXterm},
    {"QTerminal started from GNOME Terminal",
     {std::nullopt, SecondaryAttributes{0, 115, 0}},
     {.term = "xterm-256color", .vteVersion = "7006"},
     TerminalFamily::kQtermwidget},
    {"the version text decides over the attributes",
     {"kitty(0.26.5)", SecondaryAttributes{41, 0, 0}},
     {},
     TerminalFamily::kKitty},

    // No answer (a slow link, a terminal that knows neither question): the environment.
    {"Konsole, no answer",
     {},
     {.term = "xterm-256color", .konsoleVersion = "221203"},
     TerminalFamily::kKonsole},
    {"kitty, no answer", {}, {.term = "xterm-kitty"}, TerminalFamily::kKitty},
    {"mlterm, no answer",
     {},
     {.term = "xterm-256color", .mlterm = "3.9.0"},
     TerminalFamily::kMlterm},
    {"VTE, no answer", {}, {.term = "xterm-256color", .vteVersion = "7006"}, TerminalFamily::kVte},
    {"Terminology, no answer", {}, {.termProgram = "terminology"}, TerminalFamily::kTerminology},
    // TERM is the terminal's own, the other variables may be inherited.
    {"st started from GNOME Terminal",
     {},
     {.term = "st-256color", .vteVersion = "7006"},
     TerminalFamily::kSt},
    // A multiplexer's variables before those of the terminal it was started in.
    {"GNU screen in Konsole, no answer",
     {},
     {.term = "screen", .sty = "1.pts-0.host", .konsoleVersion = "221203"},
     TerminalFamily::kScreen},

    // Nothing known: the unknown terminal.
    {"nothing at all", {}, {}, TerminalFamily::kUnknown},
    {"TERM=dumb", {}, {.term = "dumb"}, TerminalFamily::kUnknown},
    {"an xterm-256color that answers nothing",
     {},
     {.term = "xterm-256color"},
     TerminalFamily::kUnknown},
    {"a version text not known",
     {"WezTerm 20230712-072601-f4abf8fd", SecondaryAttributes{1, 277, 0}},
     {.term = "xterm-256color", .termProgram = "WezTerm"},
     TerminalFamily::kUnknown},
    {"a name is no prefix of a longer one",
     {},
     {.term = "stterm-256color"},
     TerminalFamily::kUnknown},
    {"nor of another's variant", {}, {.term = "footer"}, TerminalFamily::kUnknown},
};

// The family's name as the failures print it.
const char* nameOf(TerminalFamily family) {
  // Indexed by the enumerator's value, so the names stand in the order of the enum: value 2 prints
  // "vte". A family added to the enum needs its name at the same place here, as the index is used
  // without a check.
  constexpr const char* kNames[] = {"unknown", "xterm",  "vte",         "konsole",   "qtermwidget",
                                    "kitty",   "mlterm", "terminology", "alacritty", "rxvt",
                                    "st",      "foot",   "xterm.js",    "tmux",      "screen"};
  return kNames[static_cast<int>(family)];
}

TEST(Identify, FromTheAnswersThenTheEnvironment) {
  for (const Case& c : kTerminals) {
    SCOPED_TRACE(c.name);
    // Compares names instead of enumerators so that a failure reads "vte" against "konsole" rather
    // than two numbers. Nothing is lost by it, since no two families share a name.
    EXPECT_STREQ(nameOf(pc::identify(c.answers, c.env)), nameOf(c.family));
  }
}

// Every family stands once in the table of work-arounds.
TEST(WorkAroundTable, HasOneRowForEachFamily) {
  // Takes kScreen for the last enumerator and the values to run from 0 without gaps. By the names
  // above kScreen is 14, which gives 15 families. A family added after it has to take its place
  // here, or the loop would stop short of it.
  constexpr int kFamilies = static_cast<int>(TerminalFamily::kScreen) + 1;
  for (int f = 0; f < kFamilies; ++f) {
    SCOPED_TRACE(nameOf(static_cast<TerminalFamily>(f)));
    int rows = 0;
    // Goes through the whole table without stopping at the first match, so that a family listed
    // twice counts 2 and fails just as a missing one with 0 does.
    for (const pc::FamilyWorkArounds& row : pc::kWorkAroundTable) {
      // The comparison adds 1 for a match and 0 otherwise.
      rows += row.family == static_cast<TerminalFamily>(f);
    }
    EXPECT_EQ(rows, 1);
  }
  // The loop sees only rows whose family lies within its range. With each family counted once, an
  // equal size also rules out a further row for some value outside it.
  EXPECT_EQ(std::size(pc::kWorkAroundTable), static_cast<std::size_t>(kFamilies));
}

}  // namespace
