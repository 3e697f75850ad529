#include "pc/display/frame.hpp"

#include "pc/display/glyphs.hpp"

namespace pc {

namespace {

// A control character would act instead of showing.
char32_t printable(char32_t cp) { return (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) ? U' ' : cp; }

// Arabic letters and punctuation, their presentation forms: strong right-to-left. The
// Arabic-Indic digits are not; they only follow the letters before them.
bool rightToLeft(char32_t cp) {
  bool arabic = cp >= 0x0600 && cp <= 0x06FF && !(cp >= 0x0660 && cp <= 0x0669) &&
                !(cp >= 0x06F0 && cp <= 0x06F9);
  return arabic || (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFE);
}

}  // namespace

Frame frameOf(const Video& video, bool ltrOverride) {
  Frame frame;
  for (int y = 1; y <= kRows; ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      Cell cell = video.at(x, y);
      std::uint8_t right = x < kColumns ? video.at(x + 1, y).ch : std::uint8_t{' '};
      frame.at(x, y) =
          Look{printable(joinedGlyph(cell.ch, right)), static_cast<std::int8_t>(cell.attr & 0x0F),
               static_cast<std::int8_t>((cell.attr >> 4) & 0x07), (cell.attr & 0x80) != 0};
    }
    // The row's first cell carries it: a blank on every screen, which a terminal that draws
    // the cell through its font then draws as any other blank (a frame line would lose the
    // terminal's own box drawing).
    bool carries = ltrOverride && !rightToLeft(frame.at(1, y).glyph);
    for (int x = 2; carries && x <= kColumns; ++x) {
      if (!rightToLeft(frame.at(x, y).glyph)) continue;
      frame.at(1, y).ltrOverride = true;
      break;
    }
  }
  return frame;
}

}  // namespace pc
