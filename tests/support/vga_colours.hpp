#pragma once
// The VGA text colours as the hardware forms them, worked out apart from the program's own
// table: bits 0, 1 and 2 of a colour's number light its blue, green and red at two thirds of
// full (0xAA), and bit 3 adds a third (0x55) to all three; colour 6 alone has its green at a
// third, which makes it brown rather than a dark yellow.

#include "support/vterm_screen.hpp"

namespace testsupport {

constexpr Rgb vgaRgb(int index) {
  int bright = index & 8 ? 0x55 : 0;
  Rgb c{index & 4 ? 0xAA : 0, index & 2 ? 0xAA : 0, index & 1 ? 0xAA : 0};
  if (index == 6) c.g = 0x55;
  return {c.r + bright, c.g + bright, c.b + bright};
}

// ANSI colour `ansi` (0..15) lights red, green and blue by its bits 0, 1 and 2 (bit 3: bright):
// the VGA colour of the same components.
constexpr int vgaOfAnsi(int ansi) { return (ansi & 0b1010) | (ansi & 1) << 2 | (ansi >> 2 & 1); }

}  // namespace testsupport
