#pragma once
// A terminal type's terminfo entry, read through the terminfo library, and a check of a paint
// stream against it: every control sequence sent must be one the entry has, or one of the few
// that every ANSI terminal has.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Points the terminfo library at the system's entries only (not the user's TERMINFO).
void useSystemTerminfo();

class TerminfoEntry {
 public:
  // Empty when there is no entry for `term`.
  static std::optional<TerminfoEntry> load(const std::string& term);

  bool flag(const std::string& name) const;
  // The capability's string, its padding ($<n>) left out; empty when the entry lacks it.
  std::string string(const std::string& name) const;

 private:
  std::vector<std::string> flags_;
  std::vector<std::pair<std::string, std::string>> strings_;
};

// What in `stream` the entry (none: no entry for the terminal type) does not have: one line
// per sequence, empty when all is allowed. Always allowed: CUP, CUF, CUB, CUU, CUD, CR, BS,
// BEL, ED, SGR and the synchronized-output markers. An erase (ECH) or a scroll (SU, SD, IND,
// RI) while the pen has a background colour counts as relying on bce.
std::vector<std::string> unsupportedSequences(std::string_view stream,
                                              const std::optional<TerminfoEntry>& entry);

}  // namespace testsupport
