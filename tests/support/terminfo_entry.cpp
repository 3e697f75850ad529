#include "support/terminfo_entry.hpp"

#include <stdlib.h>
#include <term.h>  // its macros name capabilities: kept to this file

#include <algorithm>
#include <cctype>
#include <iterator>

#include "pc/terminal/capability_table.hpp"

namespace testsupport {

namespace {

// The capabilities the check asks about beside the capability table's.
const char* const kFlags[] = {"bce"};

// The table's sequences that fill cells with the pen's background: an erase or a scroll.
const pc::Capability* const kFillsInPen[] = {
    &pc::capability("ECH"), &pc::capability("EL"),  &pc::capability("SU"), &pc::capability("SD"),
    &pc::capability("LF"),  &pc::capability("IND"), &pc::capability("RI")};

// Parameters of digits and ';' only, as the numbers of a CSI sequence are.
bool numbers(std::string_view params) {
  return params.find_first_not_of("0123456789;") == std::string_view::npos;
}

// Whether `seq`, one control character or sequence of a stream, is sent in the form `form`: a
// CSI sequence by its final byte, with numbers only and no more of them than the form has
// parameters (left out, each is its default); any other byte for byte, a string parameter
// (%p1%s) standing for any text.
bool inForm(std::string_view seq, std::string_view form) {
  if (form.starts_with("\x1b[")) {
    if (!seq.starts_with("\x1b[") || seq.back() != form.back()) return false;
    std::string_view params = seq.substr(2, seq.size() - 3);
    std::size_t slots = 0;
    for (auto at = form.find("%d"); at != std::string_view::npos; at = form.find("%d", at + 1)) {
      ++slots;
    }
    std::size_t given = params.empty() ? 0 : std::count(params.begin(), params.end(), ';') + 1;
    return numbers(params) && given <= slots;
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (form.substr(i, 2) == "%p" && form.substr(i + 3, 2) == "%s") {
      i += 4;
      char until = i + 1 < form.size() ? form[i + 1] : '\0';
      while (at < seq.size() && seq[at] != until) ++at;
      continue;
    }
    if (at >= seq.size() || seq[at] != form[i]) return false;
    ++at;
  }
  return at == seq.size();
}

// The row of the capability table whose sequence `seq` is; none when it is no row's.
const pc::Capability* rowOf(std::string_view seq) {
  for (const pc::Capability& row : pc::kCapabilities) {
    if (inForm(seq, row.form)) return &row;
  }
  return nullptr;
}

// Cuts at the first padding mark and drops what follows it too: ESC [ K $<3> becomes ESC [ K. This
// lets the value be compared with a form byte for byte.
std::string withoutPadding(const char* value) {
  std::string text(value);
  auto pad = text.find("$<");
  return pad == std::string::npos ? text : text.substr(0, pad);
}

}  // namespace

// Changes the environment of the whole process, so it has to run before load() to affect which
// entry is found.
void useSystemTerminfo() {
  ::unsetenv("TERMINFO");
  ::setenv("TERMINFO_DIRS", "/etc/terminfo:/lib/terminfo:/usr/share/terminfo", 1);
}

std::optional<TerminfoEntry> TerminfoEntry::load(const std::string& term) {
  TERMINAL* before = cur_term;
  int error = 0;
  if (::setupterm(term.c_str(), -1, &error) != 0 || error != 1) return std::nullopt;
  TerminfoEntry entry;
  for (const char* name : kFlags) {
    if (::tigetflag(name) > 0) entry.flags_.emplace_back(name);
  }
  for (const pc::Capability& row : pc::kCapabilities) {
    std::string name(row.terminfo);
    char* value = ::tigetstr(name.c_str());
    if (value != nullptr && value != reinterpret_cast<char*>(-1) && entry.string(name).empty()) {
      entry.strings_.emplace_back(name, withoutPadding(value));
    }
  }
  TERMINAL* mine = cur_term;
  ::set_curterm(before);
  ::del_curterm(mine);
  return entry;
}

bool TerminfoEntry::flag(const std::string& name) const {
  return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

// Only names from kFormNames are stored by load(), so another name reads as empty even if the
// terminal has it.
std::string TerminfoEntry::string(const std::string& name) const {
  for (const auto& [key, value] : strings_) {
    if (key == name) return value;
  }
  return "";
}

std::vector<std::string> unsupportedSequences(std::string_view stream,
                                              const std::optional<TerminfoEntry>& entry) {
  std::vector<std::string> bad;
  bool bce = entry && entry->flag("bce");
  bool penBackground = false;  // the pen has a background colour, not the default
  // A sequence of the table, where the entry has it; one that fills cells with the pen's
  // background relies on bce while the pen has a colour.
  auto check = [&](std::string_view seq, const std::string& what) {
    const pc::Capability* row = rowOf(seq);
    if (row == nullptr || row == &pc::capability("OSC 112")) {
      bad.push_back(what);  // a paint never puts the cursor's colour back: the restore does
      return;
    }
    if (!entry || entry->string(std::string(row->terminfo)) != row->form) {
      bad.push_back(what + ", no " + std::string(row->terminfo));
    }
    bool fills =
        std::find(std::begin(kFillsInPen), std::end(kFillsInPen), row) != std::end(kFillsInPen);
    if (fills && penBackground && !bce) bad.push_back(what + " in a background colour, no bce");
  };
  for (std::size_t at = 0; at < stream.size();) {
    char ch = stream[at];
    if (ch == '\n') {
      check(stream.substr(at, 1), "LF");
      ++at;
      continue;
    }
    if (ch != '\x1b') {
      if (static_cast<unsigned char>(ch) < 0x20 && ch != '\r' && ch != '\b' && ch != '\a') {
        bad.push_back("control " + std::to_string(int(ch)));
      }
      ++at;
      continue;
    }
    if (at + 1 >= stream.size()) {
      bad.push_back("ESC at the end");
      break;
    }
    char next = stream[at + 1];
    if (next == ']') {  // OSC, to its BEL
      auto end = stream.find('\a', at);
      std::size_t size = end == std::string_view::npos ? stream.size() - at : end + 1 - at;
      std::string_view body = stream.substr(at + 2, size - 2);
      check(stream.substr(at, size),
            "OSC " + std::string(body.substr(0, body.find_first_of(";\a"))));
      at += size;
      continue;
    }
    if (next != '[') {
      check(stream.substr(at, 2), std::string("ESC ") + next);
      at += 2;
      continue;
    }
    std::size_t end = at + 2;
    while (end < stream.size() && !(stream[end] >= 0x40 && stream[end] <= 0x7E)) ++end;
    if (end >= stream.size()) {
      bad.push_back("unfinished CSI");
      break;
    }
    std::string params(stream.substr(at + 2, end - at - 2));
    char final = stream[end];
    std::string seq = "CSI " + params + final;
    std::string_view whole = stream.substr(at, end + 1 - at);
    at = end + 1;
    switch (final) {
      case 'H':
      case 'A':
      case 'B':
      case 'C':
      case 'D':
        if (!numbers(params)) bad.push_back(seq);
        break;
      case 'J':
        if (params != "2" && !params.empty()) bad.push_back(seq);
        break;
      case 'h':
      case 'l':
        if (params != "?2026") bad.push_back(seq);
        break;
      case 'm': {
        // Track whether the pen's background is a colour: 40-47, 100-107, 48;...
        std::vector<int> codes;
        std::string number;
        for (char c : params + ";") {
          if (c == ';') {
            codes.push_back(number.empty() ? 0 : std::stoi(number));
            number.clear();
          } else {
            number += c;
          }
        }
        for (std::size_t i = 0; i < codes.size(); ++i) {
          int c = codes[i];
          if (c == 0 || c == 49) penBackground = false;
          if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107)) penBackground = true;
          if (c == 48) {
            penBackground = true;
            i += i + 1 < codes.size() && codes[i + 1] == 2 ? 4 : 2;
          } else if (c == 38) {
            i += i + 1 < codes.size() && codes[i + 1] == 2 ? 4 : 2;
          }
        }
        break;
      }
      default:
        check(whole, seq);
    }
  }
  return bad;
}

}  // namespace testsupport
