#include "pc/display/glyphs.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "support/arabic_forms.hpp"

namespace {

using testsupport::letterForm;

// The compiled table must say what the project's glyph table file says, row for row.
TEST(Glyphs, TableMatchesTheGlyphFile) {
  std::ifstream file(VARMOTIS_SOURCE_DIR "/pc/display/iran-system.tsv");
  ASSERT_TRUE(file) << "pc/display/iran-system.tsv missing";
  std::string line;
  int rows = 0;
  while (std::getline(file, line)) {
    if (line.rfind("0x", 0) != 0) continue;
    std::istringstream fields(line);
    std::string byte, code;
    fields >> byte >> code;
    int b = std::stoi(byte, nullptr, 16);
    char32_t cp = static_cast<char32_t>(std::stoul(code.substr(2), nullptr, 16));
    SCOPED_TRACE(line);
    EXPECT_EQ(pc::glyphOf(static_cast<std::uint8_t>(b)), cp);
    ++rows;
  }
  EXPECT_EQ(rows, 256);
}

TEST(Glyphs, EveryByteHasItsOwnGlyphSoKeysMapBack) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t cp = pc::glyphOf(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b;
    EXPECT_EQ(pc::byteOfGlyph(cp), b);
  }
  EXPECT_EQ(pc::byteOfGlyph(U'\u0628'), -1);  // the plain Arabic letter beh is not in the set
}

// A letter's form follows its own byte on its left side and the cell to its right on its right.
TEST(Glyphs, TheFormShownFollowsTheByteAndItsRightNeighbour) {
  struct Case {
    const char* what;
    std::uint8_t byte, right;
    char32_t shows;
  };
  const Case cases[] = {
      {"initial beh, nothing to its right", 0x93, ' ', U'\uFE91'},
      {"initial beh after an initial beh", 0x93, 0x93, U'\uFE92'},
      {"isolated beh after an initial beh", 0x92, 0x93, U'\uFE90'},
      {"isolated beh after a final-form alef, which joins nothing on its left", 0x92, 0x91,
       U'\uFE8F'},
      {"beh after tatweel", 0x92, 0x8B, U'\uFE90'},
      {"beh after a Latin letter", 0x93, 'A', U'\uFE91'},
      {"beh after a Persian digit", 0x92, 0x83, U'\uFE8F'},
      {"beh after a frame cell", 0x93, 0xBA, U'\uFE91'},
      {"beh after a no-break space", 0x93, 0xFF, U'\uFE91'},
      {"beh after hamza, which joins nothing", 0x93, 0x8F, U'\uFE91'},
      {"hamza after an initial beh", 0x8F, 0x93, U'\uFE80'},
      {"tatweel stays tatweel", 0x8B, 0x93, U'\u0640'},
      {"isolated alef after an initial beh", 0x90, 0x93, U'\uFE8E'},
      {"final-form alef after a blank", 0x91, ' ', U'\uFE8D'},
      {"alef with madda after an initial beh", 0x8D, 0x93, U'\uFE82'},
      {"reh after an initial beh", 0xA4, 0x93, U'\uFEAE'},
      {"jeh after a blank", 0xA6, ' ', U'\uFB8A'},
      {"waw after an initial sheen", 0xF8, 0xAA, U'\uFEEE'},
      {"lam-alef after an initial lam", 0xF2, 0xF3, U'\uFEFC'},
      {"lam-alef after a blank", 0xF2, ' ', U'\uFEFB'},
      {"isolated ain after an initial beh", 0xE1, 0x93, U'\uFECA'},
      {"final ain after a blank", 0xE2, ' ', U'\uFEC9'},
      {"initial ain after an initial beh", 0xE4, 0x93, U'\uFECC'},
      {"medial ain after a blank", 0xE3, ' ', U'\uFECB'},
      {"final ghain after an initial beh", 0xE6, 0x93, U'\uFECE'},
      {"medial ghain after a reh", 0xE7, 0xA4, U'\uFECF'},
      {"isolated heh after an initial meem", 0xF9, 0xF5, U'\uFEEA'},
      {"initial heh after an initial beh", 0xFB, 0x93, U'\uFEEC'},
      {"medial heh after a dal", 0xFA, 0xA2, U'\uFEEB'},
      {"final yeh after a blank", 0xFC, ' ', U'\uFBFC'},
      {"isolated yeh after an initial meem", 0xFD, 0xF5, U'\uFBFD'},
      {"initial yeh after an initial yeh", 0xFE, 0xFE, U'\uFBFF'},
      {"yeh with hamza after an initial beh", 0x8E, 0x93, U'\uFE8C'},
      {"tah, one byte for every position, after a blank", 0xAF, ' ', U'\uFEC3'},
      {"zah after an initial beh", 0xE0, 0x93, U'\uFEC8'},
      {"initial peh after an initial gaf", 0x95, 0xF0, U'\uFB59'},
      {"a Latin letter after an initial beh", 'A', 0x93, U'A'},
      {"a Persian digit after an initial beh", 0x81, 0x93, U'\u06F1'},
      {"a frame cell after an initial beh", 0xBA, 0x93, U'\u2551'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::joinedGlyph(c.byte, c.right), c.shows) << c.what;
  }
}

// Words of the program's texts, in cells left to right, and the glyphs they must show.
TEST(Glyphs, WordsReadJoined) {
  struct Word {
    const char* reads;
    std::string_view bytes;
    std::u32string shows;
  };
  const Word words[] = {
      {"barnameh", "\xF9\xF5\x91\xF7\xA4\x93", U"\uFEEA\uFEE3\uFE8E\uFEE7\uFEAE\uFE91"},
      {"negaresh", "\xA9\xA4\x91\xF0\xF7", U"\uFEB5\uFEAD\uFE8E\uFB95\uFEE7"},
      {"edameh", "\xF9\xF5\x90\xA2\x90", U"\uFEEA\uFEE3\uFE8D\uFEA9\uFE8D"},
      {"keh", "\xF9\xEE", U"\uFEEA\uFB90"},
      {"khorooj", "\x9A\xF8\xA4\xA1", U"\uFE9D\uFEED\uFEAE\uFEA7"},
      // The final yeh keeps the break before sheen, as Persian writes this word.
      {"mishavad", "\xA2\xF8\xAA\xFC\xF5", U"\uFEA9\uFEEE\uFEB7\uFBFD\uFEE3"},
      {"laghartar", "\xA4\x97\xA4\xE8\xF2", U"\uFEAE\uFE97\uFEAE\uFECF\uFEFB"},
      {"tabi'i", "\xFC\xE3\xFE\x93\xAF", U"\uFBFD\uFECC\uFBFF\uFE92\uFEC3"},
  };
  for (const Word& w : words) {
    std::u32string shown;
    for (std::size_t i = 0; i < w.bytes.size(); ++i) {
      auto right = i + 1 < w.bytes.size() ? static_cast<std::uint8_t>(w.bytes[i + 1]) : ' ';
      shown += pc::joinedGlyph(static_cast<std::uint8_t>(w.bytes[i]), right);
    }
    EXPECT_EQ(shown, w.shows) << w.reads;
  }
}

// Checked against the Unicode character database for every pair of bytes: a letter shows its
// own letter, joins on its right exactly when its neighbour there joins back, joins only where
// its joining type lets it, and keeps its byte's left side. Anything else shows its own glyph.
TEST(Glyphs, EveryPairOfNeighboursAgreesOnTheirJoin) {
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    testsupport::LetterForm own = letterForm(pc::glyphOf(byte));
    for (int r = 0; r < 256; ++r) {
      auto right = static_cast<std::uint8_t>(r);
      SCOPED_TRACE(testing::Message() << "byte " << std::hex << b << " right of it " << r);
      char32_t glyph = pc::joinedGlyph(byte, right);
      if (!own.letter) {
        EXPECT_EQ(glyph, pc::glyphOf(byte));
        continue;
      }
      testsupport::LetterForm shown = letterForm(glyph);
      ASSERT_TRUE(shown.letter);
      EXPECT_EQ(shown.base, own.base);
      if (own.base == U"\u0640") {  // tatweel: one glyph, joined on both sides
        EXPECT_EQ(glyph, U'\u0640');
        continue;
      }
      testsupport::LetterForm neighbour = letterForm(pc::joinedGlyph(right, ' '));
      EXPECT_EQ(shown.joinsRight, shown.canJoinRight && neighbour.letter && neighbour.joinsLeft);
      EXPECT_TRUE(!shown.joinsLeft || shown.canJoinLeft);
      // Tah and zah have one byte for all positions; it joins on its left.
      bool onlyByte = b == 0xAF || b == 0xE0;
      EXPECT_EQ(shown.joinsLeft, own.joinsLeft || onlyByte);
      // A letter's left side never depends on its own neighbour.
      EXPECT_EQ(letterForm(pc::joinedGlyph(byte, right)).joinsLeft,
                letterForm(pc::joinedGlyph(byte, ' ')).joinsLeft);
    }
  }
}

}  // namespace
