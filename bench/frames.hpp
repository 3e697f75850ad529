#pragma once
// The frames of a paint stream, as a terminal shows them right after each one ends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bench {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;
inline constexpr std::string_view kFrameBegin = "\x1b[?2026h";
inline constexpr std::string_view kFrameEnd = "\x1b[?2026l";

// How colours are set: 24-bit direct colour (a colour is 0xRRGGBB) or palette indices.
enum class Colours { kDirect, kIndexed };

// In an indexed stream, a cell in the terminal's default colour.
inline constexpr std::uint32_t kDefaultIndex = 0xFFFFFFFF;

struct FrameCell {
  char32_t glyph = U' ';
  std::uint32_t fg = 0, bg = 0;
  bool blink = false;
  friend bool operator==(const FrameCell&, const FrameCell&) = default;
};

struct Frame {
  std::array<FrameCell, kCols * kRows> cells;
  int cursorCol = 1, cursorRow = 1;  // 1-based
  int bells = 0;
  std::size_t bytes = 0;  // its length in the stream, markers included
  const FrameCell& at(int col, int row) const { return cells[(row - 1) * kCols + (col - 1)]; }
};

// A glyph that shows no foreground.
inline bool blank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

// What a user sees the same: glyph and background, and the foreground of a glyph that shows.
inline bool looksSame(const FrameCell& a, const FrameCell& b) {
  return a.glyph == b.glyph && a.bg == b.bg && a.blink == b.blink &&
         (blank(a.glyph) || a.fg == b.fg);
}

// Every frame of `stream` (a frame ends with kFrameEnd), read through a terminal emulator.
std::vector<Frame> framesOf(std::string_view stream, Colours colours);

// The stream's bytes inside frames, markers included.
std::size_t frameBytes(std::string_view stream);

// Frames of `got` that do not look the same as those of `want` (cells or cursor), plus the
// difference in their number.
int mismatches(const std::vector<Frame>& want, const std::vector<Frame>& got);

std::size_t utf8Length(char32_t cp);

}  // namespace bench
