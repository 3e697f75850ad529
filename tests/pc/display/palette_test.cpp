#include "pc/display/palette.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/vga_colours.hpp"

namespace {

using pc::Rgb;

// Against the colours as the VGA hardware forms them from the bits of their number.
TEST(Palette, VgaTextColours) {
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    Rgb got = pc::vgaColor(i);
    testsupport::Rgb want = testsupport::vgaRgb(i);
    EXPECT_EQ((testsupport::Rgb{got.r, got.g, got.b}), want);
  }
  EXPECT_TRUE(pc::vgaColor(6) == (Rgb{0xAA, 0x55, 0x00})) << "brown";
}

TEST(Palette, XtermCubeAndGreyRamp) {
  struct Case {
    int index;
    Rgb rgb;
  } cases[] = {
      {16, {0, 0, 0}},    {21, {0, 0, 255}},      {46, {0, 255, 0}},
      {196, {255, 0, 0}}, {130, {0xAF, 0x5F, 0}}, {231, {255, 255, 255}},
      {232, {8, 8, 8}},   {240, {88, 88, 88}},    {255, {238, 238, 238}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_TRUE(pc::xterm256Color(c.index) == c.rgb);
  }
}

TEST(Palette, Nearest256) {
  // Known nearest entries: greys go to the grey ramp (#555555 is 3 off grey 88, 10 off cube
  // 95), brown to the cube's #AF5F00, not to a yellow.
  struct Case {
    int vga;
    int xterm;
  } cases[] = {
      {0, 16},  {1, 19}, {2, 34},  {3, 37},  {4, 124},  {5, 127},  {6, 130},  {7, 248},
      {8, 240}, {9, 63}, {10, 83}, {11, 87}, {12, 203}, {13, 207}, {14, 227}, {15, 231},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vga);
    EXPECT_EQ(pc::nearest256(c.vga), c.xterm);
    // Whatever the index, the colour shown stays close to the VGA one.
    Rgb want = pc::vgaColor(c.vga), got = pc::xterm256Color(pc::nearest256(c.vga));
    EXPECT_LE(std::abs(want.r - got.r), 10);
    EXPECT_LE(std::abs(want.g - got.g), 10);
    EXPECT_LE(std::abs(want.b - got.b), 10);
  }
}

// ANSI colour n lights red, green and blue by its bits 0, 1 and 2, and is bright by bit 3: the
// one chosen for each VGA colour lights the components that colour has.
TEST(Palette, Ansi16LightsTheVgaColoursComponents) {
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    int ansi = pc::ansi16(i);
    ASSERT_GE(ansi, 0);
    ASSERT_LE(ansi, 15);
    Rgb c = pc::vgaColor(i);
    bool bright = (i & 8) != 0;
    int off = bright ? 0x55 : 0x00;  // what an unlit component shows
    EXPECT_EQ((ansi & 8) != 0, bright);
    EXPECT_EQ((ansi & 1) != 0, c.r > off) << "red";
    EXPECT_EQ((ansi & 2) != 0, c.g > off) << "green";
    EXPECT_EQ((ansi & 4) != 0, c.b > off) << "blue";
  }
}

}  // namespace
