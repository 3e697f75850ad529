#include "support/terminfo_entry.hpp"

#include <stdlib.h>
#include <term.h>  // its macros name capabilities: kept to this file

#include <algorithm>
#include <cctype>

#include "pc/terminal/capability_forms.hpp"

namespace testsupport {

namespace {

// The capabilities the check asks about.
const char* const kFlags[] = {"bce"};

std::string withoutPadding(const char* value) {
  std::string text(value);
  auto pad = text.find("$<");
  return pad == std::string::npos ? text : text.substr(0, pad);
}

}  // namespace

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
  for (std::string_view form : pc::kFormNames) {
    std::string name(form);
    char* value = ::tigetstr(name.c_str());
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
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

std::string TerminfoEntry::string(const std::string& name) const {
  for (const auto& [key, value] : strings_) {
    if (key == name) return value;
  }
  return "";
}

std::vector<std::string> unsupportedSequences(std::string_view stream,
                                              const std::optional<TerminfoEntry>& entry) {
  std::vector<std::string> bad;
  auto has = [&](const pc::CapabilityForm& cap) {
    return entry && entry->string(std::string(cap.name)) == cap.form;
  };
  bool bce = entry && entry->flag("bce");
  bool penBackground = false;  // the pen has a background colour, not the default
  auto reliesOnBce = [&](std::string_view what) {
    if (penBackground && !bce) bad.push_back(std::string(what) + " in a background colour, no bce");
  };
  for (std::size_t at = 0; at < stream.size();) {
    char ch = stream[at];
    if (ch == '\n') {
      if (!has(pc::kIndexLineFeedForm)) bad.push_back("LF, no ind");
      reliesOnBce("LF");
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
    if (next == ']') {  // OSC, to its BEL: only the cursor's colour, where the entry has Cs
      auto end = stream.find('\a', at);
      std::string_view body =
          stream.substr(at + 2, end == std::string_view::npos ? end : end - at - 2);
      if (!body.starts_with("12;") || !has(pc::kCursorColorForm)) {
        bad.push_back("OSC " + std::string(body.substr(0, body.find(';'))));
      }
      at = end == std::string_view::npos ? stream.size() : end + 1;
      continue;
    }
    if (next != '[') {
      if (next == 'D') {
        if (!has(pc::kIndexEscDForm)) bad.push_back("IND, no ind");
        reliesOnBce("IND");
      } else if (next == 'M') {
        if (!has(pc::kReverseIndexForm)) bad.push_back("RI, no ri");
        reliesOnBce("RI");
      } else {
        bad.push_back(std::string("ESC ") + next);
      }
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
    at = end + 1;
    switch (final) {
      case 'H':
      case 'A':
      case 'B':
      case 'C':
      case 'D':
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
      case 'G':
        if (!has(pc::kColumnAddressForm)) bad.push_back(seq + ", no hpa");
        break;
      case 'd':
        if (!has(pc::kRowAddressForm)) bad.push_back(seq + ", no vpa");
        break;
      case 'X':
        if (!has(pc::kEraseCharsForm)) bad.push_back(seq + ", no ech");
        reliesOnBce(seq);
        break;
      case 'K':
        if (!has(pc::kEraseLineForm)) bad.push_back(seq + ", no el");
        reliesOnBce(seq);
        break;
      case 'r':
        if (!has(pc::kScrollRegionForm)) bad.push_back(seq + ", no csr");
        break;
      case 'S':
        if (!has(pc::kScrollUpForm)) bad.push_back(seq + ", no indn");
        reliesOnBce(seq);
        break;
      case 'T':
        if (!has(pc::kScrollDownForm)) bad.push_back(seq + ", no rin");
        reliesOnBce(seq);
        break;
      default:
        bad.push_back(seq);
    }
  }
  return bad;
}

}  // namespace testsupport
