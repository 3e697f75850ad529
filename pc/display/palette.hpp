#pragma once
// Colours of the PC's text screen and how a terminal is asked to show them.

#include <cstdint>

namespace pc {

// From the most colours to the fewest.
enum class ColorMode { kTrueColor, k256, k16 };

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The VGA text palette, index 0..15 (other values are taken modulo 16).
Rgb vgaColor(int index);

// The xterm-256 colour of `index` 16..255: the 6x6x6 cube, then the 24 greys.
Rgb xterm256Color(int index);

// The xterm-256 index (16..255, cube or grey ramp) nearest to VGA colour `vgaIndex`.
int nearest256(int vgaIndex);

// VGA colour order (bit 0 blue, bit 2 red) to ANSI order (bit 0 red, bit 2 blue): 0..15.
int ansi16(int vgaIndex);

}  // namespace pc
