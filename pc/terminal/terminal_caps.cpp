/*
 * Turns a terminal type's terminfo entry and a few environment variables into the set of sequences
 * the painter may send. Strings are copied into a TerminfoFacts while the entry is loaded, and
 * terminalCaps works on that copy without touching the library. Loading replaces the library's
 * global cur_term, so two readings must not overlap.
 */
#include "pc/terminal/terminal_caps.hpp"

#include <term.h>  // its macros name capabilities: kept to this file

#include <cstdlib>
#include <string_view>

#include "pc/terminal/capability_table.hpp"
#include "pc/terminal/terminfo_reader.hpp"

namespace pc {

namespace {

// The entry loaded for as long as it is read; the one loaded before (if any) is current again
// afterwards.
class LoadedEntry {
 public:
  explicit LoadedEntry(const char* term) : before_(cur_term) {
    int error = 0;
    // Given a place for the error, setupterm returns on failure instead of printing a message and
    // exiting.
    ok_ = ::setupterm(term, -1, &error) == 0 && error == 1;
    // An unchanged cur_term means no new entry was loaded: nothing to delete, and ok() is false.
    mine_ = cur_term != before_ ? cur_term : nullptr;
  }
  ~LoadedEntry() {
    if (mine_ == nullptr) return;
    ::set_curterm(before_);
    ::del_curterm(mine_);
  }
  LoadedEntry(const LoadedEntry&) = delete;
  LoadedEntry& operator=(const LoadedEntry&) = delete;
  bool ok() const { return ok_ && mine_ != nullptr; }

 private:
  TERMINAL* before_;
  TERMINAL* mine_ = nullptr;
  bool ok_ = false;
};

std::string envOr(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool TerminfoFacts::has(const Capability& row) const {
  auto found = strings.find(row.terminfo);
  return found != strings.end() && found->second == row.form;
}

std::optional<TerminfoFacts> readTerminfo(const std::string& term) {
  if (term.empty()) return std::nullopt;
  LoadedEntry entry(term.c_str());
  if (!entry.ok()) return std::nullopt;
  TerminfoFacts facts;
  facts.backgroundErase = ::tigetflag("bce") > 0;
  facts.colors = ::tigetnum("colors");
  for (const Capability& row : kCapabilities) {
    char* value = ::tigetstr(std::string(row.terminfo).c_str());
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
    std::string_view text(value);
    // The copy outlives the entry, which is freed on return. Text from the first padding mark on
    // is cut: ESC [ K $<3> is kept as ESC [ K.
    facts.strings.emplace(row.terminfo, text.substr(0, text.find("$<")));
  }
  return facts;
}

TerminalEnvironment TerminalEnvironment::ofProcess() {
  return {envOr("TERM"), envOr("COLORTERM"), std::getenv("STY") != nullptr,
          std::getenv("TMUX") != nullptr};
}

TerminalCaps terminalCaps(const std::optional<TerminfoFacts>& entry,
                          const TerminalEnvironment& env) {
  TerminalCaps caps = TerminalCaps::safeSubset();
  if (entry) {
    caps.backgroundErase = entry->backgroundErase;
    // A member is set when the entry has every row that sets it.
    for (const Capability& row : kCapabilities) caps.*row.member = true;
    // One row that does not match clears its member for good, wherever it stands in the table.
    for (const Capability& row : kCapabilities) {
      caps.*row.member = caps.*row.member && entry->has(row);
    }
    // An absent count (-1) or 88 colours stays at 16.
    if (entry->colors >= 256) caps.colorMode = ColorMode::k256;
  }
  if (env.inTmux) caps.backgroundErase = true;
  caps.multiplexer = env.inTmux     ? Multiplexer::kTmux
                     : env.inScreen ? Multiplexer::kScreen
                                    : Multiplexer::kNone;
  bool trueColor = env.colorterm == "truecolor" || env.colorterm == "24bit";
  // Comes after the 256-colour check so that it wins; inside screen, a 256-colour entry still
  // gives 256.
  if (trueColor && !env.inScreen) caps.colorMode = ColorMode::kTrueColor;
  return caps;
}

TerminalCaps readTerminalCaps() {
  TerminalEnvironment env = TerminalEnvironment::ofProcess();
  return terminalCaps(readTerminfoGuarded(env.term), env);
}

}  // namespace pc
