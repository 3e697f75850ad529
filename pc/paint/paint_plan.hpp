#pragma once
// A paint as the planner chose it and the encoder sends it, in one synchronized-output frame:
// what opens it (a clear, an erase of the whole screen or a scroll), each cell written or run
// of cells erased in the pen it is sent in, and what closes it (the bell, the cursor's colour
// and place).

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/display/frame.hpp"

namespace pc {

// The terminal's pen; kDefaultColor is the default colour (after SGR 0).
struct Pen {
  int fg = kDefaultColor;
  int bg = kDefaultColor;
  bool blink = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Rows top..bottom of the terminal moved one row up (the top row leaves) or down, in `pen`.
// The row that comes in is blank in the pen's background: the colour it wants where that is
// what the terminal fills with (bce, 80 columns), else the default pen's default colours.
struct Scroll {
  int top = 0, bottom = 0;
  bool up = true;
  Pen pen;
  friend bool operator==(const Scroll&, const Scroll&) = default;
};

// A cell written at `at`, or `count` cells from it erased, in `pen`.
struct CellStep {
  enum class Kind : std::uint8_t { kWrite, kEraseChars, kEraseLine };
  Kind kind = Kind::kWrite;
  Position at;
  Pen pen;
  char32_t glyph = U' ';     // written
  bool ltrOverride = false;  // written after the glyph: LEFT-TO-RIGHT OVERRIDE (frame.hpp)
  int count = 1;             // erased: by ECH, or by EL to the terminal's right edge
};

struct PaintPlan {
  bool clear = false;              // reset, and the terminal cleared (Encoder::clear)
  std::optional<Pen> eraseScreen;  // the whole screen erased in this pen's background (ED)
  std::optional<Scroll> scroll;
  std::vector<CellStep> cells;  // in the order sent
  bool bell = false;
  int cursorColor = kUnknownColor;  // the cursor drawn in this VGA colour; unknown: left as is
  Position cursor;                  // where the cursor rests
};

}  // namespace pc
