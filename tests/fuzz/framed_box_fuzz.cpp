// DrawBox with random corners, shapes, colours and shadows on a machine whose
// screen lives in memory. Corners far off the screen, negative or reversed must
// do no harm; a box that fits on the screen must come out cell for cell.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/machine.hpp"
#include "screen/console.hpp"
#include "screen/framed_box.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/support/memory_machine.hpp"

namespace {

const pc::Video& video() { return pc::Machine::get().video(); }

// DrawBox steps to x2 + 1 and y2 + 1: corners stay where that does not overflow.
constexpr long long kLowest = INT_MIN + 1LL, kHighest = INT_MAX - 2LL;
// Its loops run over every cell of the box, so a box spans at most this much.
constexpr int kLongestSide = 120;

int clamp(long long v) { return static_cast<int>(std::clamp(v, kLowest, kHighest)); }

long long farAway(FuzzedDataProvider& in) {
  return in.PickValueInArray<long long>(
      {0, 0, 0, 0, -100, 100, -100000, 100000, kLowest, kHighest, INT_MIN / 2, INT_MAX / 2});
}

// The two corners along one axis: anywhere, but never more than kLongestSide apart
// in the order the loops run; reversed by any amount.
std::array<int, 2> side(FuzzedDataProvider& in) {
  const int first = clamp(farAway(in) + in.ConsumeIntegralInRange(-3, 90));
  long long second = static_cast<long long>(first) + in.ConsumeIntegralInRange(-40, kLongestSide);
  if (in.ConsumeBool()) second = farAway(in) + in.ConsumeIntegralInRange(-3, 90);
  return {first, clamp(std::min(second, first + static_cast<long long>(kLongestSide)))};
}

int color(FuzzedDataProvider& in) {
  // Large enough to be nonsense, small enough that borderC + 16 * backgC stays an int.
  return in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 15)
                          : in.ConsumeIntegralInRange(-(1 << 26), 1 << 26);
}

bool fits(int x1, int y1, int x2, int y2, bool shadow) {
  const int edge = shadow ? 1 : 0;
  return x1 >= 1 && y1 >= 1 && x1 < x2 && y1 < y2 && x2 + edge <= pc::kColumns &&
         y2 + edge <= pc::kRows;
}

// What a box that fits leaves on the screen.
std::array<pc::Cell, pc::kColumns * pc::kRows> expected(
    std::array<pc::Cell, pc::kColumns * pc::kRows> cells, int x1, int y1, int x2, int y2,
    const char* shape, std::uint8_t attr, bool shadow) {
  auto at = [&](int x, int y) -> pc::Cell& { return cells[(y - 1) * pc::kColumns + (x - 1)]; };
  for (int y = y1; y <= y2; ++y) {
    const int row = y == y1 ? 0 : y == y2 ? 6 : 3;
    for (int x = x1; x <= x2; ++x) {
      const int column = x == x1 ? 0 : x == x2 ? 2 : 1;
      at(x, y) = {static_cast<std::uint8_t>(shape[row + column]), attr};
    }
  }
  if (shadow) {
    for (int y = y1 + 1; y <= y2 + 1; ++y) at(x2 + 1, y) = {0xDB, 0};
    for (int x = x1 + 1; x <= x2 + 1; ++x) at(x, y2 + 1) = {0xDB, 0};
  }
  return cells;
}

void drawOne(FuzzedDataProvider& in) {
  const auto [x1, x2] = side(in);
  const auto [y1, y2] = side(in);
  const int borderC = color(in), backgC = color(in);
  const int shadow = in.PickValueInArray({0, 1, 1, 2, -1, in.ConsumeIntegral<int>()});
  char shape[9];
  for (char& c : shape) c = in.ConsumeIntegral<char>();
  if (in.ConsumeBool()) shape[0] = ' ';
  const char given[9] = {shape[0], shape[1], shape[2], shape[3], shape[4],
                         shape[5], shape[6], shape[7], shape[8]};
  static const char kDoubleFrame[9] = {'\xC9', '\xCD', '\xBB', '\xBA', ' ',
                                       '\xBA', '\xC8', '\xCD', '\xBC'};
  const auto before = video().cells;

  FUZZ_CHECK(varmotis::DrawBox(x1, y1, x2, y2, borderC, backgC, shape, shadow) == 0);

  FUZZ_CHECK(pc::Video::onScreen(video().cursorX, video().cursorY));
  FUZZ_CHECK(std::memcmp(shape, given[0] == ' ' ? kDoubleFrame : given, 9) == 0);
  if (fits(x1, y1, x2, y2, shadow == 1)) {
    const auto attr = static_cast<std::uint8_t>(borderC + backgC * 16);
    FUZZ_CHECK(video().cells == expected(before, x1, y1, x2, y2, shape, attr, shadow == 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testsupport::bootMemoryMachine();
  FuzzedDataProvider in(data, size);
  varmotis::gotoxy(in.ConsumeIntegralInRange(1, pc::kColumns),
                   in.ConsumeIntegralInRange(1, pc::kRows));
  for (int boxes = 0; boxes < 4 && in.remaining_bytes() > 0; ++boxes) drawOne(in);
  return 0;
}
