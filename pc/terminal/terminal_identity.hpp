#pragma once
// Which terminal the program runs in: one pure function of what the terminal answered when
// asked who it is (terminal_answers.hpp) and of what the environment says. Only the table of
// work-arounds (work_arounds.hpp) reads the family.

#include <string>
#include <string_view>

#include "pc/terminal/terminal_answers.hpp"

namespace pc {

// Terminals that draw the same way, whatever each is called: VTE is GNOME Terminal,
// xfce4-terminal, Sakura, LXTerminal and the rest; qtermwidget is QTerminal and the other
// terminals built on that widget; xterm.js is the terminal of VS Code (and of JupyterLab,
// ttyd, ... which say nothing of it).
enum class TerminalFamily {
  kUnknown,
  kXterm,
  kVte,
  kKonsole,
  kQtermwidget,
  kKitty,
  kMlterm,
  kTerminology,
  kAlacritty,
  kRxvt,
  kSt,
  kFoot,
  kXtermJs,
  kTmux,
  kScreen,  // the last
};

// The variables terminals set for the programs they run; empty when not set.
struct IdentityEnvironment {
  std::string term{};         // TERM
  std::string termProgram{};  // TERM_PROGRAM
  std::string tmux{};         // TMUX
  std::string sty{};          // STY: GNU screen
  std::string vteVersion{};   // VTE_VERSION
  std::string konsoleVersion{};
  std::string kittyWindowId{};
  std::string mlterm{};       // MLTERM: its version
  std::string terminology{};  // TERMINOLOGY
  std::string xtermVersion{};
  std::string alacrittyWindowId{};

  static IdentityEnvironment ofProcess();  // this process's variables
};

// The terminal's own answers decide first, since the environment may be another terminal's:
// a terminal started from a shell in a second one inherits that one's variables, and a
// multiplexer passes on those of the terminal it was started in. The version text
// (XTVERSION) names the terminal; secondary DA's numbers tell those that do not send one.
// Then the environment: a multiplexer's variables, TERM where the terminal sets a name of its
// own, the variables terminals set. Nothing known: kUnknown.
TerminalFamily identify(const TerminalAnswers& answers, const IdentityEnvironment& env);

}  // namespace pc
