#include "pc/glyphs.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The compiled table must say what the project's glyph table file says, row for row.
TEST(Glyphs, TableMatchesTheGlyphFile) {
  std::ifstream file(VARMOTIS_SOURCE_DIR "/pc/iran-system.tsv");
  ASSERT_TRUE(file) << "pc/iran-system.tsv missing";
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

}  // namespace
