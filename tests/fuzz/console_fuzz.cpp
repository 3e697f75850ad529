// Random console calls with random arguments, off the screen and reversed ones
// included, on a machine whose screen lives in memory. Nothing may write outside
// its buffer, the cursor stays on the screen, and each call keeps its contract.

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.hpp"
#include "screen/cell_writer.hpp"
#include "screen/console.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/support/memory_machine.hpp"

namespace {

using namespace varmotis;

const pc::Video& video() { return pc::Machine::get().video(); }

// Mostly near the screen, where the edges are; now and then any int at all.
int position(FuzzedDataProvider& in, int size) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return in.ConsumeIntegral<int>();
    case 1:
      return in.PickValueInArray({INT_MIN, INT_MAX, -1, 0, size + 1});
    default:
      return in.ConsumeIntegralInRange(-2, size + 3);
  }
}

int anyColor(FuzzedDataProvider& in) {
  return in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 15) : in.ConsumeIntegral<int>();
}

struct Rect {
  int left, top, right, bottom;
  // The bytes a buffer for it takes when it could be a rectangle on the screen; 1 otherwise.
  std::size_t bytes() const {
    const long long w = static_cast<long long>(right) - left + 1;
    const long long h = static_cast<long long>(bottom) - top + 1;
    if (w <= 0 || h <= 0 || w > pc::kColumns || h > pc::kRows) return 1;
    return static_cast<std::size_t>(w * h * 2);
  }
};

Rect anyRect(FuzzedDataProvider& in) {
  return {position(in, pc::kColumns), position(in, pc::kRows), position(in, pc::kColumns),
          position(in, pc::kRows)};
}

void gotoxyKeepsItsWord(FuzzedDataProvider& in) {
  const int x = position(in, pc::kColumns), y = position(in, pc::kRows);
  const int oldX = video().cursorX, oldY = video().cursorY;
  gotoxy(x, y);
  if (pc::Video::onScreen(x, y)) {
    FUZZ_CHECK(video().cursorX == x && video().cursorY == y);
  } else {
    FUZZ_CHECK(video().cursorX == oldX && video().cursorY == oldY);
  }
}

void attributes(FuzzedDataProvider& in) {
  const int color = anyColor(in);
  const std::uint8_t old = video().attr;
  if (in.ConsumeBool()) {
    textcolor(color);
    FUZZ_CHECK(video().attr == ((old & 0x70) | (color & 0x0F)));
  } else {
    textbackground(color);
    FUZZ_CHECK(video().attr == ((old & 0x8F) | ((color & 0x07) << 4)));
  }
}

// puttext then gettext of the same rectangle gives the cells back; a refused
// rectangle changes nothing and fills no byte.
void copyCells(FuzzedDataProvider& in) {
  const Rect r = anyRect(in);
  std::vector<std::uint8_t> cells = in.ConsumeBytes<std::uint8_t>(r.bytes());
  cells.resize(r.bytes());
  const auto before = video().cells;
  const int put = puttext(r.left, r.top, r.right, r.bottom, cells.data());
  FUZZ_CHECK(put == 0 || put == 1);
  if (put == 0) FUZZ_CHECK(video().cells == before);
  std::vector<std::uint8_t> back(r.bytes(), 0xA5);
  const int got = gettext(r.left, r.top, r.right, r.bottom, back.data());
  FUZZ_CHECK(got == put);
  if (got == 1) FUZZ_CHECK(back == cells);
  if (got == 0) FUZZ_CHECK(back == std::vector<std::uint8_t>(r.bytes(), 0xA5));
}

void print(FuzzedDataProvider& in) {
  const std::string text = in.ConsumeRandomLengthString(300);
  FUZZ_CHECK(cprintf("%s", text.c_str()) == static_cast<int>(std::string(text.c_str()).size()));
}

void writeCell(FuzzedDataProvider& in) {
  const char ch = in.ConsumeIntegral<char>();
  const int color = anyColor(in);
  const int x = video().cursorX, y = video().cursorY;
  chWrite(ch, color);
  FUZZ_CHECK(video().cursorX == x && video().cursorY == y);
  FUZZ_CHECK(video().at(x, y) ==
             (pc::Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(color & 0xFF)}));
}

void clear() {
  clrscr();
  FUZZ_CHECK(video().cursorX == 1 && video().cursorY == 1);
  for (const pc::Cell& c : video().cells) FUZZ_CHECK(c == (pc::Cell{' ', video().attr}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testsupport::bootMemoryMachine();
  FuzzedDataProvider in(data, size);
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0:
        gotoxyKeepsItsWord(in);
        break;
      case 1:
        print(in);
        break;
      case 2:
        attributes(in);
        break;
      case 3:
        copyCells(in);
        break;
      case 4:
        writeCell(in);
        break;
      default:
        clear();
        break;
    }
    FUZZ_CHECK(pc::Video::onScreen(video().cursorX, video().cursorY));
  }
  return 0;
}
