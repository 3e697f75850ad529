/*
 * Translates video memory into terminal looks without changing it. A glyph's form depends on the
 * cell to its right, so changing one byte can alter its left neighbour too.
 */
#include "pc/frame.hpp"

#include "pc/glyphs.hpp"

namespace pc {

namespace {

// A control character would act instead of showing.
char32_t printable(char32_t cp) { return (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) ? U' ' : cp; }

}  // namespace

Frame frameOf(const Video& video) {
  Frame frame;
  for (int y = 1; y <= kRows; ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      Cell cell = video.at(x, y);
      std::uint8_t right = x < kColumns ? video.at(x + 1, y).ch : std::uint8_t{' '};
      // Attribute 0x9F gives foreground 15, background 1 and blink.
      frame.at(x, y) =
          Look{printable(joinedGlyph(cell.ch, right)), static_cast<std::int8_t>(cell.attr & 0x0F),
               static_cast<std::int8_t>((cell.attr >> 4) & 0x07), (cell.attr & 0x80) != 0};
    }
  }
  return frame;
}

}  // namespace pc
