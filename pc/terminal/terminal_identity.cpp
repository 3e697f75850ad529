#include "pc/terminal/terminal_identity.hpp"

#include <cstdlib>

namespace pc {

namespace {

// How each terminal begins its XTVERSION text.
struct VersionText {
  std::string_view start;
  TerminalFamily family;
};
constexpr VersionText kVersionTexts[] = {
    {"XTerm(", TerminalFamily::kXterm},        {"VTE(", TerminalFamily::kVte},
    {"Konsole ", TerminalFamily::kKonsole},    {"kitty(", TerminalFamily::kKitty},
    {"mlterm(", TerminalFamily::kMlterm},      {"terminology ", TerminalFamily::kTerminology},
    {"alacritty", TerminalFamily::kAlacritty}, {"foot(", TerminalFamily::kFoot},
    {"tmux ", TerminalFamily::kTmux},
};

// Secondary DA: the type, and the version where the type alone is shared with others (-1:
// any). Konsole and qtermwidget give the same version, and differ in the type; xterm.js gives
// the type of a VT100 and a version of xterm's.
struct Attributes {
  int type;
  int version;
  TerminalFamily family;
};
constexpr Attributes kAttributes[] = {
    {41, -1, TerminalFamily::kXterm},   {65, -1, TerminalFamily::kVte},
    {1, 115, TerminalFamily::kKonsole}, {0, 115, TerminalFamily::kQtermwidget},
    {0, 276, TerminalFamily::kXtermJs}, {1, 4000, TerminalFamily::kKitty},
    {24, 279, TerminalFamily::kMlterm}, {61, 337, TerminalFamily::kTerminology},
    {85, -1, TerminalFamily::kRxvt},    {84, -1, TerminalFamily::kTmux},
    {83, -1, TerminalFamily::kScreen},
};

// TERM, where a terminal sets a name of its own: the name, or the name and a variant
// ("rxvt-unicode-256color", "st-256color").
struct TermName {
  std::string_view name;
  TerminalFamily family;
};
constexpr TermName kTermNames[] = {
    {"xterm-kitty", TerminalFamily::kKitty},
    {"mlterm", TerminalFamily::kMlterm},
    {"alacritty", TerminalFamily::kAlacritty},
    {"rxvt", TerminalFamily::kRxvt},
    {"st", TerminalFamily::kSt},
    {"foot", TerminalFamily::kFoot},
    {"konsole", TerminalFamily::kKonsole},
    {"terminology", TerminalFamily::kTerminology},
};

bool termIs(std::string_view term, std::string_view name) {
  return term.starts_with(name) && (term.size() == name.size() || term[name.size()] == '-');
}

TerminalFamily fromAnswers(const TerminalAnswers& answers) {
  if (answers.version) {
    for (const VersionText& text : kVersionTexts) {
      if (answers.version->starts_with(text.start)) return text.family;
    }
  }
  if (answers.attributes) {
    for (const Attributes& a : kAttributes) {
      if (a.type == answers.attributes->type &&
          (a.version < 0 || a.version == answers.attributes->version)) {
        return a.family;
      }
    }
  }
  return TerminalFamily::kUnknown;
}

TerminalFamily fromEnvironment(const IdentityEnvironment& env) {
  // A multiplexer first: the variables below may be the outer terminal's.
  if (!env.tmux.empty()) return TerminalFamily::kTmux;
  if (!env.sty.empty()) return TerminalFamily::kScreen;
  // TERM is the terminal's own; the other variables may be inherited from the terminal that
  // started it.
  for (const TermName& name : kTermNames) {
    if (termIs(env.term, name.name)) return name.family;
  }
  if (!env.kittyWindowId.empty()) return TerminalFamily::kKitty;
  if (!env.konsoleVersion.empty()) return TerminalFamily::kKonsole;
  if (!env.mlterm.empty()) return TerminalFamily::kMlterm;
  if (!env.terminology.empty() || env.termProgram == "terminology") {
    return TerminalFamily::kTerminology;
  }
  if (!env.alacrittyWindowId.empty()) return TerminalFamily::kAlacritty;
  if (env.termProgram == "vscode") return TerminalFamily::kXtermJs;
  if (!env.vteVersion.empty()) return TerminalFamily::kVte;
  if (!env.xtermVersion.empty()) return TerminalFamily::kXterm;
  return TerminalFamily::kUnknown;
}

std::string envOr(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

IdentityEnvironment IdentityEnvironment::ofProcess() {
  return {.term = envOr("TERM"),
          .termProgram = envOr("TERM_PROGRAM"),
          .tmux = envOr("TMUX"),
          .sty = envOr("STY"),
          .vteVersion = envOr("VTE_VERSION"),
          .konsoleVersion = envOr("KONSOLE_VERSION"),
          .kittyWindowId = envOr("KITTY_WINDOW_ID"),
          .mlterm = envOr("MLTERM"),
          .terminology = envOr("TERMINOLOGY"),
          .xtermVersion = envOr("XTERM_VERSION"),
          .alacrittyWindowId = envOr("ALACRITTY_WINDOW_ID")};
}

TerminalFamily identify(const TerminalAnswers& answers, const IdentityEnvironment& env) {
  TerminalFamily answered = fromAnswers(answers);
  return answered != TerminalFamily::kUnknown ? answered : fromEnvironment(env);
}

}  // namespace pc
