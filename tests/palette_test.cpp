#include "pc/palette.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using pc::ColorMode;
using pc::Rgb;

TEST(Palette, VgaTextColours) {
  const Rgb expected[16] = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
  };
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pc::vgaColor(i) == expected[i]);
  }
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

TEST(Palette, Ansi16SwapsBlueAndRed) {
  // VGA black, blue, green, cyan, red, magenta, brown, light grey, then the bright eight.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pc::ansi16(i), ansi[i]);
  }
}

}  // namespace
