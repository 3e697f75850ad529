#include "pc/display/glyphs.hpp"

#include <cstddef>

namespace pc {

// The table of pc/display/iran-system.tsv, written out here by hand;
// tests/pc/display/glyphs_test.cpp checks that the two agree row for row.
constexpr std::array<char32_t, 256> kIranSystemGlyphs = {
    0x0000,  // 0x00 NULL
    0x263A,  // 0x01 WHITE SMILING FACE
    0x263B,  // 0x02 BLACK SMILING FACE
    0x2665,  // 0x03 BLACK HEART SUIT
    0x2666,  // 0x04 BLACK DIAMOND SUIT
    0x2663,  // 0x05 BLACK CLUB SUIT
    0x2660,  // 0x06 BLACK SPADE SUIT
    0x2022,  // 0x07 BULLET
    0x25D8,  // 0x08 INVERSE BULLET
    0x25CB,  // 0x09 WHITE CIRCLE
    0x25D9,  // 0x0A INVERSE WHITE CIRCLE
    0x2642,  // 0x0B MALE SIGN
    0x2640,  // 0x0C FEMALE SIGN
    0x266A,  // 0x0D EIGHTH NOTE
    0x266B,  // 0x0E BEAMED EIGHTH NOTES
    0x263C,  // 0x0F WHITE SUN WITH RAYS
    0x25BA,  // 0x10 BLACK RIGHT-POINTING POINTER
    0x25C4,  // 0x11 BLACK LEFT-POINTING POINTER
    0x2195,  // 0x12 UP DOWN ARROW
    0x203C,  // 0x13 DOUBLE EXCLAMATION MARK
    0x00B6,  // 0x14 PILCROW SIGN
    0x00A7,  // 0x15 SECTION SIGN
    0x25AC,  // 0x16 BLACK RECTANGLE
    0x21A8,  // 0x17 UP DOWN ARROW WITH BASE
    0x2191,  // 0x18 UPWARDS ARROW
    0x2193,  // 0x19 DOWNWARDS ARROW
    0x2192,  // 0x1A RIGHTWARDS ARROW
    0x2190,  // 0x1B LEFTWARDS ARROW
    0x221F,  // 0x1C RIGHT ANGLE
    0x2194,  // 0x1D LEFT RIGHT ARROW
    0x25B2,  // 0x1E BLACK UP-POINTING TRIANGLE
    0x25BC,  // 0x1F BLACK DOWN-POINTING TRIANGLE
    0x0020,  // 0x20 SPACE
    0x0021,  // 0x21 EXCLAMATION MARK
    0x0022,  // 0x22 QUOTATION MARK
    0x0023,  // 0x23 NUMBER SIGN
    0x0024,  // 0x24 DOLLAR SIGN
    0x0025,  // 0x25 PERCENT SIGN
    0x0026,  // 0x26 AMPERSAND
    0x0027,  // 0x27 APOSTROPHE
    0x0028,  // 0x28 LEFT PARENTHESIS
    0x0029,  // 0x29 RIGHT PARENTHESIS
    0x002A,  // 0x2A ASTERISK
    0x002B,  // 0x2B PLUS SIGN
    0x002C,  // 0x2C COMMA
    0x002D,  // 0x2D HYPHEN-MINUS
    0x002E,  // 0x2E FULL STOP
    0x002F,  // 0x2F SOLIDUS
    0x0030,  // 0x30 DIGIT ZERO
    0x0031,  // 0x31 DIGIT ONE
    0x0032,  // 0x32 DIGIT TWO
    0x0033,  // 0x33 DIGIT THREE
    0x0034,  // 0x34 DIGIT FOUR
    0x0035,  // 0x35 DIGIT FIVE
    0x0036,  // 0x36 DIGIT SIX
    0x0037,  // 0x37 DIGIT SEVEN
    0x0038,  // 0x38 DIGIT EIGHT
    0x0039,  // 0x39 DIGIT NINE
    0x003A,  // 0x3A COLON
    0x003B,  // 0x3B SEMICOLON
    0x003C,  // 0x3C LESS-THAN SIGN
    0x003D,  // 0x3D EQUALS SIGN
    0x003E,  // 0x3E GREATER-THAN SIGN
    0x003F,  // 0x3F QUESTION MARK
    0x0040,  // 0x40 COMMERCIAL AT
    0x0041,  // 0x41 LATIN CAPITAL LETTER A
    0x0042,  // 0x42 LATIN CAPITAL LETTER B
    0x0043,  // 0x43 LATIN CAPITAL LETTER C
    0x0044,  // 0x44 LATIN CAPITAL LETTER D
    0x0045,  // 0x45 LATIN CAPITAL LETTER E
    0x0046,  // 0x46 LATIN CAPITAL LETTER F
    0x0047,  // 0x47 LATIN CAPITAL LETTER G
    0x0048,  // 0x48 LATIN CAPITAL LETTER H
    0x0049,  // 0x49 LATIN CAPITAL LETTER I
    0x004A,  // 0x4A LATIN CAPITAL LETTER J
    0x004B,  // 0x4B LATIN CAPITAL LETTER K
    0x004C,  // 0x4C LATIN CAPITAL LETTER L
    0x004D,  // 0x4D LATIN CAPITAL LETTER M
    0x004E,  // 0x4E LATIN CAPITAL LETTER N
    0x004F,  // 0x4F LATIN CAPITAL LETTER O
    0x0050,  // 0x50 LATIN CAPITAL LETTER P
    0x0051,  // 0x51 LATIN CAPITAL LETTER Q
    0x0052,  // 0x52 LATIN CAPITAL LETTER R
    0x0053,  // 0x53 LATIN CAPITAL LETTER S
    0x0054,  // 0x54 LATIN CAPITAL LETTER T
    0x0055,  // 0x55 LATIN CAPITAL LETTER U
    0x0056,  // 0x56 LATIN CAPITAL LETTER V
    0x0057,  // 0x57 LATIN CAPITAL LETTER W
    0x0058,  // 0x58 LATIN CAPITAL LETTER X
    0x0059,  // 0x59 LATIN CAPITAL LETTER Y
    0x005A,  // 0x5A LATIN CAPITAL LETTER Z
    0x005B,  // 0x5B LEFT SQUARE BRACKET
    0x005C,  // 0x5C REVERSE SOLIDUS
    0x005D,  // 0x5D RIGHT SQUARE BRACKET
    0x005E,  // 0x5E CIRCUMFLEX ACCENT
    0x005F,  // 0x5F LOW LINE
    0x0060,  // 0x60 GRAVE ACCENT
    0x0061,  // 0x61 LATIN SMALL LETTER A
    0x0062,  // 0x62 LATIN SMALL LETTER B
    0x0063,  // 0x63 LATIN SMALL LETTER C
    0x0064,  // 0x64 LATIN SMALL LETTER D
    0x0065,  // 0x65 LATIN SMALL LETTER E
    0x0066,  // 0x66 LATIN SMALL LETTER F
    0x0067,  // 0x67 LATIN SMALL LETTER G
    0x0068,  // 0x68 LATIN SMALL LETTER H
    0x0069,  // 0x69 LATIN SMALL LETTER I
    0x006A,  // 0x6A LATIN SMALL LETTER J
    0x006B,  // 0x6B LATIN SMALL LETTER K
    0x006C,  // 0x6C LATIN SMALL LETTER L
    0x006D,  // 0x6D LATIN SMALL LETTER M
    0x006E,  // 0x6E LATIN SMALL LETTER N
    0x006F,  // 0x6F LATIN SMALL LETTER O
    0x0070,  // 0x70 LATIN SMALL LETTER P
    0x0071,  // 0x71 LATIN SMALL LETTER Q
    0x0072,  // 0x72 LATIN SMALL LETTER R
    0x0073,  // 0x73 LATIN SMALL LETTER S
    0x0074,  // 0x74 LATIN SMALL LETTER T
    0x0075,  // 0x75 LATIN SMALL LETTER U
    0x0076,  // 0x76 LATIN SMALL LETTER V
    0x0077,  // 0x77 LATIN SMALL LETTER W
    0x0078,  // 0x78 LATIN SMALL LETTER X
    0x0079,  // 0x79 LATIN SMALL LETTER Y
    0x007A,  // 0x7A LATIN SMALL LETTER Z
    0x007B,  // 0x7B LEFT CURLY BRACKET
    0x007C,  // 0x7C VERTICAL LINE
    0x007D,  // 0x7D RIGHT CURLY BRACKET
    0x007E,  // 0x7E TILDE
    0x2302,  // 0x7F HOUSE
    0x06F0,  // 0x80 EXTENDED ARABIC-INDIC DIGIT ZERO
    0x06F1,  // 0x81 EXTENDED ARABIC-INDIC DIGIT ONE
    0x06F2,  // 0x82 EXTENDED ARABIC-INDIC DIGIT TWO
    0x06F3,  // 0x83 EXTENDED ARABIC-INDIC DIGIT THREE
    0x06F4,  // 0x84 EXTENDED ARABIC-INDIC DIGIT FOUR
    0x06F5,  // 0x85 EXTENDED ARABIC-INDIC DIGIT FIVE
    0x06F6,  // 0x86 EXTENDED ARABIC-INDIC DIGIT SIX
    0x06F7,  // 0x87 EXTENDED ARABIC-INDIC DIGIT SEVEN
    0x06F8,  // 0x88 EXTENDED ARABIC-INDIC DIGIT EIGHT
    0x06F9,  // 0x89 EXTENDED ARABIC-INDIC DIGIT NINE
    0x060C,  // 0x8A ARABIC COMMA
    0x0640,  // 0x8B ARABIC TATWEEL
    0x061F,  // 0x8C ARABIC QUESTION MARK
    0xFE81,  // 0x8D ARABIC LETTER ALEF WITH MADDA ABOVE ISOLATED FORM
    0xFE8B,  // 0x8E ARABIC LETTER YEH WITH HAMZA ABOVE INITIAL FORM
    0xFE80,  // 0x8F ARABIC LETTER HAMZA ISOLATED FORM
    0xFE8D,  // 0x90 ARABIC LETTER ALEF ISOLATED FORM
    0xFE8E,  // 0x91 ARABIC LETTER ALEF FINAL FORM
    0xFE8F,  // 0x92 ARABIC LETTER BEH ISOLATED FORM
    0xFE91,  // 0x93 ARABIC LETTER BEH INITIAL FORM
    0xFB56,  // 0x94 ARABIC LETTER PEH ISOLATED FORM
    0xFB58,  // 0x95 ARABIC LETTER PEH INITIAL FORM
    0xFE95,  // 0x96 ARABIC LETTER TEH ISOLATED FORM
    0xFE97,  // 0x97 ARABIC LETTER TEH INITIAL FORM
    0xFE99,  // 0x98 ARABIC LETTER THEH ISOLATED FORM
    0xFE9B,  // 0x99 ARABIC LETTER THEH INITIAL FORM
    0xFE9D,  // 0x9A ARABIC LETTER JEEM ISOLATED FORM
    0xFE9F,  // 0x9B ARABIC LETTER JEEM INITIAL FORM
    0xFB7A,  // 0x9C ARABIC LETTER TCHEH ISOLATED FORM
    0xFB7C,  // 0x9D ARABIC LETTER TCHEH INITIAL FORM
    0xFEA1,  // 0x9E ARABIC LETTER HAH ISOLATED FORM
    0xFEA3,  // 0x9F ARABIC LETTER HAH INITIAL FORM
    0xFEA5,  // 0xA0 ARABIC LETTER KHAH ISOLATED FORM
    0xFEA7,  // 0xA1 ARABIC LETTER KHAH INITIAL FORM
    0xFEA9,  // 0xA2 ARABIC LETTER DAL ISOLATED FORM
    0xFEAB,  // 0xA3 ARABIC LETTER THAL ISOLATED FORM
    0xFEAD,  // 0xA4 ARABIC LETTER REH ISOLATED FORM
    0xFEAF,  // 0xA5 ARABIC LETTER ZAIN ISOLATED FORM
    0xFB8A,  // 0xA6 ARABIC LETTER JEH ISOLATED FORM
    0xFEB1,  // 0xA7 ARABIC LETTER SEEN ISOLATED FORM
    0xFEB3,  // 0xA8 ARABIC LETTER SEEN INITIAL FORM
    0xFEB5,  // 0xA9 ARABIC LETTER SHEEN ISOLATED FORM
    0xFEB7,  // 0xAA ARABIC LETTER SHEEN INITIAL FORM
    0xFEB9,  // 0xAB ARABIC LETTER SAD ISOLATED FORM
    0xFEBB,  // 0xAC ARABIC LETTER SAD INITIAL FORM
    0xFEBD,  // 0xAD ARABIC LETTER DAD ISOLATED FORM
    0xFEBF,  // 0xAE ARABIC LETTER DAD INITIAL FORM
    0xFEC1,  // 0xAF ARABIC LETTER TAH ISOLATED FORM
    0x2591,  // 0xB0 LIGHT SHADE
    0x2592,  // 0xB1 MEDIUM SHADE
    0x2593,  // 0xB2 DARK SHADE
    0x2502,  // 0xB3 BOX DRAWINGS LIGHT VERTICAL
    0x2524,  // 0xB4 BOX DRAWINGS LIGHT VERTICAL AND LEFT
    0x2561,  // 0xB5 BOX DRAWINGS VERTICAL SINGLE AND LEFT DOUBLE
    0x2562,  // 0xB6 BOX DRAWINGS VERTICAL DOUBLE AND LEFT SINGLE
    0x2556,  // 0xB7 BOX DRAWINGS DOWN DOUBLE AND LEFT SINGLE
    0x2555,  // 0xB8 BOX DRAWINGS DOWN SINGLE AND LEFT DOUBLE
    0x2563,  // 0xB9 BOX DRAWINGS DOUBLE VERTICAL AND LEFT
    0x2551,  // 0xBA BOX DRAWINGS DOUBLE VERTICAL
    0x2557,  // 0xBB BOX DRAWINGS DOUBLE DOWN AND LEFT
    0x255D,  // 0xBC BOX DRAWINGS DOUBLE UP AND LEFT
    0x255C,  // 0xBD BOX DRAWINGS UP DOUBLE AND LEFT SINGLE
    0x255B,  // 0xBE BOX DRAWINGS UP SINGLE AND LEFT DOUBLE
    0x2510,  // 0xBF BOX DRAWINGS LIGHT DOWN AND LEFT
    0x2514,  // 0xC0 BOX DRAWINGS LIGHT UP AND RIGHT
    0x2534,  // 0xC1 BOX DRAWINGS LIGHT UP AND HORIZONTAL
    0x252C,  // 0xC2 BOX DRAWINGS LIGHT DOWN AND HORIZONTAL
    0x251C,  // 0xC3 BOX DRAWINGS LIGHT VERTICAL AND RIGHT
    0x2500,  // 0xC4 BOX DRAWINGS LIGHT HORIZONTAL
    0x253C,  // 0xC5 BOX DRAWINGS LIGHT VERTICAL AND HORIZONTAL
    0x255E,  // 0xC6 BOX DRAWINGS VERTICAL SINGLE AND RIGHT DOUBLE
    0x255F,  // 0xC7 BOX DRAWINGS VERTICAL DOUBLE AND RIGHT SINGLE
    0x255A,  // 0xC8 BOX DRAWINGS DOUBLE UP AND RIGHT
    0x2554,  // 0xC9 BOX DRAWINGS DOUBLE DOWN AND RIGHT
    0x2569,  // 0xCA BOX DRAWINGS DOUBLE UP AND HORIZONTAL
    0x2566,  // 0xCB BOX DRAWINGS DOUBLE DOWN AND HORIZONTAL
    0x2560,  // 0xCC BOX DRAWINGS DOUBLE VERTICAL AND RIGHT
    0x2550,  // 0xCD BOX DRAWINGS DOUBLE HORIZONTAL
    0x256C,  // 0xCE BOX DRAWINGS DOUBLE VERTICAL AND HORIZONTAL
    0x2567,  // 0xCF BOX DRAWINGS UP SINGLE AND HORIZONTAL DOUBLE
    0x2568,  // 0xD0 BOX DRAWINGS UP DOUBLE AND HORIZONTAL SINGLE
    0x2564,  // 0xD1 BOX DRAWINGS DOWN SINGLE AND HORIZONTAL DOUBLE
    0x2565,  // 0xD2 BOX DRAWINGS DOWN DOUBLE AND HORIZONTAL SINGLE
    0x2559,  // 0xD3 BOX DRAWINGS UP DOUBLE AND RIGHT SINGLE
    0x2558,  // 0xD4 BOX DRAWINGS UP SINGLE AND RIGHT DOUBLE
    0x2552,  // 0xD5 BOX DRAWINGS DOWN SINGLE AND RIGHT DOUBLE
    0x2553,  // 0xD6 BOX DRAWINGS DOWN DOUBLE AND RIGHT SINGLE
    0x256B,  // 0xD7 BOX DRAWINGS VERTICAL DOUBLE AND HORIZONTAL SINGLE
    0x256A,  // 0xD8 BOX DRAWINGS VERTICAL SINGLE AND HORIZONTAL DOUBLE
    0x2518,  // 0xD9 BOX DRAWINGS LIGHT UP AND LEFT
    0x250C,  // 0xDA BOX DRAWINGS LIGHT DOWN AND RIGHT
    0x2588,  // 0xDB FULL BLOCK
    0x2584,  // 0xDC LOWER HALF BLOCK
    0x258C,  // 0xDD LEFT HALF BLOCK
    0x2590,  // 0xDE RIGHT HALF BLOCK
    0x2580,  // 0xDF UPPER HALF BLOCK
    0xFEC5,  // 0xE0 ARABIC LETTER ZAH ISOLATED FORM
    0xFEC9,  // 0xE1 ARABIC LETTER AIN ISOLATED FORM
    0xFECA,  // 0xE2 ARABIC LETTER AIN FINAL FORM
    0xFECC,  // 0xE3 ARABIC LETTER AIN MEDIAL FORM
    0xFECB,  // 0xE4 ARABIC LETTER AIN INITIAL FORM
    0xFECD,  // 0xE5 ARABIC LETTER GHAIN ISOLATED FORM
    0xFECE,  // 0xE6 ARABIC LETTER GHAIN FINAL FORM
    0xFED0,  // 0xE7 ARABIC LETTER GHAIN MEDIAL FORM
    0xFECF,  // 0xE8 ARABIC LETTER GHAIN INITIAL FORM
    0xFED1,  // 0xE9 ARABIC LETTER FEH ISOLATED FORM
    0xFED3,  // 0xEA ARABIC LETTER FEH INITIAL FORM
    0xFED5,  // 0xEB ARABIC LETTER QAF ISOLATED FORM
    0xFED7,  // 0xEC ARABIC LETTER QAF INITIAL FORM
    0xFB8E,  // 0xED ARABIC LETTER KEHEH ISOLATED FORM
    0xFB90,  // 0xEE ARABIC LETTER KEHEH INITIAL FORM
    0xFB92,  // 0xEF ARABIC LETTER GAF ISOLATED FORM
    0xFB94,  // 0xF0 ARABIC LETTER GAF INITIAL FORM
    0xFEDD,  // 0xF1 ARABIC LETTER LAM ISOLATED FORM
    0xFEFB,  // 0xF2 ARABIC LIGATURE LAM WITH ALEF ISOLATED FORM
    0xFEDF,  // 0xF3 ARABIC LETTER LAM INITIAL FORM
    0xFEE1,  // 0xF4 ARABIC LETTER MEEM ISOLATED FORM
    0xFEE3,  // 0xF5 ARABIC LETTER MEEM INITIAL FORM
    0xFEE5,  // 0xF6 ARABIC LETTER NOON ISOLATED FORM
    0xFEE7,  // 0xF7 ARABIC LETTER NOON INITIAL FORM
    0xFEED,  // 0xF8 ARABIC LETTER WAW ISOLATED FORM
    0xFEE9,  // 0xF9 ARABIC LETTER HEH ISOLATED FORM
    0xFEEC,  // 0xFA ARABIC LETTER HEH MEDIAL FORM
    0xFEEB,  // 0xFB ARABIC LETTER HEH INITIAL FORM
    0xFBFD,  // 0xFC ARABIC LETTER FARSI YEH FINAL FORM
    0xFBFC,  // 0xFD ARABIC LETTER FARSI YEH ISOLATED FORM
    0xFBFE,  // 0xFE ARABIC LETTER FARSI YEH INITIAL FORM
    0x00A0,  // 0xFF NO-BREAK SPACE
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

constexpr std::array<ByteJoin, 256> joinsOfBytes() {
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
