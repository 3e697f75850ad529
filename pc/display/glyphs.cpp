#include "pc/display/glyphs.hpp"

#include <cstddef>

namespace pc {

// The table of iran-system.tsv, which the build writes out (glyph_table.cmake).
constexpr std::array<char32_t, 256> kIranSystemGlyphs = {
#include "iran_system_glyphs.inc"
};

namespace {

// How a letter joins its neighbours (Unicode's ArabicShaping.txt): D joins on both sides, R only
// on its right (the letter before it in reading order), U on neither; C (tatweel) makes both of
// its neighbours join it.
enum class Joining : std::uint8_t { kDual, kRight, kNone, kCausing };

// A letter's presentation forms by which sides join: isolated, final (right only), initial
// (left only), medial (both). Right-joining letters have the first two only.
struct Letter {
  char32_t letter;
  Joining joining;
  std::array<char32_t, 4> forms;
};

constexpr Letter kLetters[] = {
    {U'\u0621', Joining::kNone, {0xFE80}},                          // hamza
    {U'\u0622', Joining::kRight, {0xFE81, 0xFE82}},                 // alef with madda above
    {U'\u0626', Joining::kDual, {0xFE89, 0xFE8A, 0xFE8B, 0xFE8C}},  // yeh with hamza above
    {U'\u0627', Joining::kRight, {0xFE8D, 0xFE8E}},                 // alef
    {U'\u0628', Joining::kDual, {0xFE8F, 0xFE90, 0xFE91, 0xFE92}},  // beh
    {U'\u067E', Joining::kDual, {0xFB56, 0xFB57, 0xFB58, 0xFB59}},  // peh
    {U'\u062A', Joining::kDual, {0xFE95, 0xFE96, 0xFE97, 0xFE98}},  // teh
    {U'\u062B', Joining::kDual, {0xFE99, 0xFE9A, 0xFE9B, 0xFE9C}},  // theh
    {U'\u062C', Joining::kDual, {0xFE9D, 0xFE9E, 0xFE9F, 0xFEA0}},  // jeem
    {U'\u0686', Joining::kDual, {0xFB7A, 0xFB7B, 0xFB7C, 0xFB7D}},  // tcheh
    {U'\u062D', Joining::kDual, {0xFEA1, 0xFEA2, 0xFEA3, 0xFEA4}},  // hah
    {U'\u062E', Joining::kDual, {0xFEA5, 0xFEA6, 0xFEA7, 0xFEA8}},  // khah
    {U'\u062F', Joining::kRight, {0xFEA9, 0xFEAA}},                 // dal
    {U'\u0630', Joining::kRight, {0xFEAB, 0xFEAC}},                 // thal
    {U'\u0631', Joining::kRight, {0xFEAD, 0xFEAE}},                 // reh
    {U'\u0632', Joining::kRight, {0xFEAF, 0xFEB0}},                 // zain
    {U'\u0698', Joining::kRight, {0xFB8A, 0xFB8B}},                 // jeh
    {U'\u0633', Joining::kDual, {0xFEB1, 0xFEB2, 0xFEB3, 0xFEB4}},  // seen
    {U'\u0634', Joining::kDual, {0xFEB5, 0xFEB6, 0xFEB7, 0xFEB8}},  // sheen
    {U'\u0635', Joining::kDual, {0xFEB9, 0xFEBA, 0xFEBB, 0xFEBC}},  // sad
    {U'\u0636', Joining::kDual, {0xFEBD, 0xFEBE, 0xFEBF, 0xFEC0}},  // dad
    {U'\u0637', Joining::kDual, {0xFEC1, 0xFEC2, 0xFEC3, 0xFEC4}},  // tah
    {U'\u0638', Joining::kDual, {0xFEC5, 0xFEC6, 0xFEC7, 0xFEC8}},  // zah
    {U'\u0639', Joining::kDual, {0xFEC9, 0xFECA, 0xFECB, 0xFECC}},  // ain
    {U'\u063A', Joining::kDual, {0xFECD, 0xFECE, 0xFECF, 0xFED0}},  // ghain
    {U'\u0641', Joining::kDual, {0xFED1, 0xFED2, 0xFED3, 0xFED4}},  // feh
    {U'\u0642', Joining::kDual, {0xFED5, 0xFED6, 0xFED7, 0xFED8}},  // qaf
    {U'\u06A9', Joining::kDual, {0xFB8E, 0xFB8F, 0xFB90, 0xFB91}},  // keheh
    {U'\u06AF', Joining::kDual, {0xFB92, 0xFB93, 0xFB94, 0xFB95}},  // gaf
    {U'\u0644', Joining::kDual, {0xFEDD, 0xFEDE, 0xFEDF, 0xFEE0}},  // lam
    {U'\u0645', Joining::kDual, {0xFEE1, 0xFEE2, 0xFEE3, 0xFEE4}},  // meem
    {U'\u0646', Joining::kDual, {0xFEE5, 0xFEE6, 0xFEE7, 0xFEE8}},  // noon
    {U'\u0648', Joining::kRight, {0xFEED, 0xFEEE}},                 // waw
    {U'\u0647', Joining::kDual, {0xFEE9, 0xFEEA, 0xFEEB, 0xFEEC}},  // heh
    {U'\u06CC', Joining::kDual, {0xFBFC, 0xFBFD, 0xFBFE, 0xFBFF}},  // farsi yeh
    // Lam with alef, one cell: joins on its right as lam does, not on its left, as alef.
    {U'\uFEFB', Joining::kRight, {0xFEFB, 0xFEFC}},
    {U'\u0640', Joining::kCausing, {0x0640}},  // tatweel
};
constexpr std::size_t kLetterCount = sizeof kLetters / sizeof kLetters[0];

enum Form : std::uint8_t { kIsolated, kFinal, kInitial, kMedial };

// What a cell byte is of its letter, worked out once from the two tables above.
struct ByteJoin {
  std::int8_t letter = -1;  // index into kLetters, -1 for anything that is not a letter
  bool joinsLeft = false;   // towards the letter after it in reading order
};

consteval std::array<ByteJoin, 256> joinsOfBytes() {
  std::array<ByteJoin, 256> joins{};
  std::array<int, kLetterCount> bytesOfLetter{};
  std::array<int, 256> formOf{};
  for (int b = 0; b < 256; ++b) {
    for (std::size_t l = 0; l < kLetterCount; ++l) {
      for (int f = 0; f < 4; ++f) {
        if (kLetters[l].forms[f] != 0 && kLetters[l].forms[f] == kIranSystemGlyphs[b]) {
          joins[b].letter = static_cast<std::int8_t>(l);
          formOf[b] = f;
          ++bytesOfLetter[l];
        }
      }
    }
  }
  for (int b = 0; b < 256; ++b) {
    if (joins[b].letter < 0) continue;
    const Letter& letter = kLetters[joins[b].letter];
    // The code page gives a dual-joining letter two bytes, one that joins on its left (initial
    // or medial) and one that does not (isolated or final). Tah and zah have one byte for every
    // position, whose glyph joined on its left on the PC: they join on their left.
    bool onlyByte = bytesOfLetter[joins[b].letter] == 1;
    joins[b].joinsLeft = letter.joining == Joining::kCausing ||
                         (letter.joining == Joining::kDual &&
                          (formOf[b] == kInitial || formOf[b] == kMedial || onlyByte));
  }
  return joins;
}

constexpr std::array<ByteJoin, 256> kByteJoins = joinsOfBytes();

}  // namespace

char32_t joinedGlyph(std::uint8_t byte, std::uint8_t right) {
  const ByteJoin& join = kByteJoins[byte];
  if (join.letter < 0) return glyphOf(byte);
  const Letter& letter = kLetters[join.letter];
  if (letter.joining != Joining::kDual && letter.joining != Joining::kRight) return glyphOf(byte);
  bool joinsRight = kByteJoins[right].joinsLeft;
  if (join.joinsLeft) return letter.forms[joinsRight ? kMedial : kInitial];
  return letter.forms[joinsRight ? kFinal : kIsolated];
}

int byteOfGlyph(char32_t codePoint) {
  for (int b = 0; b < 256; ++b) {
    if (kIranSystemGlyphs[b] == codePoint) return b;
  }
  return -1;
}

int byteOfLetter(char32_t letter) {
  if (letter == U'\u0643') letter = U'\u06A9';  // Arabic kaf: keheh, as Persian writes it
  if (letter == U'\u064A') letter = U'\u06CC';  // Arabic yeh: Farsi yeh
  int index = -1;
  for (std::size_t l = 0; l < kLetterCount; ++l) {
    if (kLetters[l].letter == letter && kLetters[l].joining != Joining::kCausing) {
      index = static_cast<int>(l);
    }
  }
  if (index < 0 || letter > U'\u06FF') return -1;  // no base letter (the ligature is a form)
  int only = -1;
  for (int b = 0x80; b < 256; ++b) {
    if (kByteJoins[b].letter != index) continue;
    if (kIranSystemGlyphs[b] == kLetters[index].forms[kIsolated]) return b;
    only = b;
  }
  return only;
}

}  // namespace pc
