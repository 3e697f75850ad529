#include "pc/terminal/terminal_caps.hpp"

#include <term.h>  // its macros name capabilities: kept to this file

#include <cstdlib>
#include <string_view>

#include "pc/terminal/terminfo_reader.hpp"

namespace pc {

namespace {

// The entry loaded for as long as it is read; the one loaded before (if any) is current again
// afterwards.
class LoadedEntry {
 public:
  explicit LoadedEntry(const char* term) : before_(cur_term) {
    int error = 0;
    ok_ = ::setupterm(term, -1, &error) == 0 && error == 1;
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

bool TerminfoFacts::has(const CapabilityForm& cap) const {
  auto found = strings.find(cap.name);
  return found != strings.end() && found->second == cap.form;
}

std::optional<TerminfoFacts> readTerminfo(const std::string& term) {
  if (term.empty()) return std::nullopt;
  LoadedEntry entry(term.c_str());
  if (!entry.ok()) return std::nullopt;
  TerminfoFacts facts;
  facts.backgroundErase = ::tigetflag("bce") > 0;
  facts.colors = ::tigetnum("colors");
  for (std::string_view name : kFormNames) {
    char* value = ::tigetstr(std::string(name).c_str());
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
    std::string_view text(value);
    facts.strings.emplace(name, text.substr(0, text.find("$<")));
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
    caps.eraseChars = entry->has(kEraseCharsForm);
    caps.eraseLine = entry->has(kEraseLineForm);
    caps.scrollRegion = entry->has(kScrollRegionForm);
    caps.scrollUpDown = entry->has(kScrollUpForm) && entry->has(kScrollDownForm);
    caps.indexIsLineFeed = entry->has(kIndexLineFeedForm);
    caps.indexReverse =
        (caps.indexIsLineFeed || entry->has(kIndexEscDForm)) && entry->has(kReverseIndexForm);
    caps.columnAddress = entry->has(kColumnAddressForm);
    caps.rowAddress = entry->has(kRowAddressForm);
    caps.cursorColor = entry->has(kCursorColorForm) && entry->has(kCursorResetForm);
    if (entry->colors >= 256) caps.colorMode = ColorMode::k256;
  }
  if (env.inTmux) caps.backgroundErase = true;
  caps.multiplexer = env.inTmux     ? Multiplexer::kTmux
                     : env.inScreen ? Multiplexer::kScreen
                                    : Multiplexer::kNone;
  bool trueColor = env.colorterm == "truecolor" || env.colorterm == "24bit";
  if (trueColor && !env.inScreen) caps.colorMode = ColorMode::kTrueColor;
  return caps;
}

TerminalCaps readTerminalCaps() {
  TerminalEnvironment env = TerminalEnvironment::ofProcess();
  return terminalCaps(readTerminfoGuarded(env.term), env);
}

}  // namespace pc
