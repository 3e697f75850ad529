#include "pc/paint/font_runs.hpp"

#include <utility>

namespace pc {

namespace {

// Drawn as no glyph at all, or by the terminal itself (frame lines and blocks): each begins a
// run of its own, or ends one.
bool endsRun(char32_t cp) { return cp == U' ' || cp == U'\t' || (cp >= 0x2500 && cp <= 0x259F); }

enum class Script { kCommon, kArabic, kOther };

Script scriptOf(char32_t cp) {
  // Arabic punctuation and the tatweel are shared with other scripts.
  if (cp == 0x060C || cp == 0x061B || cp == 0x061F || cp == 0x0640) return Script::kCommon;
  if ((cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0xFB50 && cp <= 0xFDFF) ||
      (cp >= 0xFE70 && cp <= 0xFEFE)) {
    return Script::kArabic;
  }
  const bool latin = (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') ||
                     (cp >= 0x00C0 && cp <= 0x024F && cp != 0x00D7 && cp != 0x00F7);
  if (latin || (cp >= 0x0370 && cp <= 0x03FF)) return Script::kOther;
  return Script::kCommon;
}

// The glyph a right-to-left layout shows for a bracket.
char32_t mirrored(char32_t cp) {
  constexpr std::pair<char32_t, char32_t> kPairs[] = {
      {U'(', U')'}, {U'[', U']'}, {U'{', U'}'}, {U'<', U'>'}, {0x00AB, 0x00BB}};
  for (auto [open, close] : kPairs) {
    if (cp == open) return close;
    if (cp == close) return open;
  }
  return cp;
}

bool rightToLeft(const Frame& frame, int y, int from, int to) {
  for (int x = from; x <= to; ++x) {
    Script script = scriptOf(frame.at(x, y).glyph);
    if (script != Script::kCommon) return script == Script::kArabic;
  }
  return false;
}

void mirror(Frame& frame, int y, int from, int to) {
  for (int l = from, r = to; l <= r; ++l, --r) {
    char32_t left = frame.at(l, y).glyph;
    frame.at(l, y).glyph = mirrored(frame.at(r, y).glyph);
    frame.at(r, y).glyph = mirrored(left);
  }
}

}  // namespace

void mirrorRightToLeftRuns(Frame& frame) {
  for (int y = 1; y <= kRows; ++y) {
    for (int x = 1; x <= kColumns;) {
      if (endsRun(frame.at(x, y).glyph)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < kColumns && !endsRun(frame.at(end + 1, y).glyph)) ++end;
      if (rightToLeft(frame, y, x, end)) mirror(frame, y, x, end);
      x = end + 1;
    }
  }
}

}  // namespace pc
