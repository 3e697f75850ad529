#pragma once
// The Iran System screen character set: what each cell byte shows.

#include <array>
#include <cstdint>

namespace pc {

// Unicode code point of the glyph of each cell byte.
extern const std::array<char32_t, 256> kIranSystemGlyphs;

inline char32_t glyphOf(std::uint8_t byte) { return kIranSystemGlyphs[byte]; }

// The glyph a cell shows on the terminal, given the byte of the cell to its right (a blank
// past column 80). The terminal's font cannot join presentation forms by itself, so the form
// shown is chosen here from the cell and that neighbour.
char32_t joinedGlyph(std::uint8_t byte, std::uint8_t right);

// The cell byte whose glyph is `codePoint`, or -1 when the set has none.
int byteOfGlyph(char32_t codePoint);

// The cell byte of a Persian letter as a keyboard layout types it (the base letter, which the
// set holds only as presentation forms): its isolated form's, or, for a letter the set has no
// isolated form of, its one byte. Arabic kaf and yeh are the Persian ones. -1 for any other
// character.
int byteOfLetter(char32_t letter);

}  // namespace pc
