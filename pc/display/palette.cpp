/*
 * Maps the sixteen VGA colours to what a terminal understands: exact RGB, the closest xterm-256
 * entry by a search over cube and greys, or a reordered ANSI index.
 */
#include "pc/display/palette.hpp"

#include <array>

namespace pc {

namespace {

constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Blue and red swap places; the bright bit stays.
constexpr std::array<int, 16> kVgaToAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

constexpr std::array<std::uint8_t, 6> kCubeLevels = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

int squaredDistance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

// The unsigned cast comes first so that a negative index still lands in the table: -1 gives 15.
Rgb vgaColor(int index) { return kVga[static_cast<unsigned>(index) % 16]; }

Rgb xterm256Color(int index) {
  if (index >= 232) {
    auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  // Red is the most significant base-6 digit: 124 - 16 = 108 gives 3, 0, 0, which is AF 00 00. An
  // index below 16 would go negative here.
  int cube = index - 16;
  return {kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6], kCubeLevels[cube % 6]};
}

int nearest256(int vgaIndex) {
  Rgb want = vgaColor(vgaIndex);
  int best = 16;
  for (int i = 17; i < 256; ++i) {
    // Strictly less, so a tie keeps the lower index.
    if (squaredDistance(xterm256Color(i), want) < squaredDistance(xterm256Color(best), want)) {
      best = i;
    }
  }
  return best;
}

int ansi16(int vgaIndex) { return kVgaToAnsi[static_cast<unsigned>(vgaIndex) % 16]; }

}  // namespace pc
