/*
 * Offers screen, keyboard, sound, timing and input calls on top of one pc::Machine, which the
 * first call that needs it boots. The text calls work directly on its Video state, where the
 * attribute and the cursor persist from call to call and coordinates start at 1. The other calls
 * mostly hand over to the machine, with scanf and fgetc sharing its standard input.
 */
#include "screen/console.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "pc/bios/number_scanner.hpp"
#include "pc/bios/regular_file.hpp"
#include "pc/machine.hpp"
#include "screen/interrupts.hpp"
#include "screen/notices.hpp"

namespace varmotis {

namespace {

// The machine, booted on first use with the program's notices.
pc::Machine& machine() {
  static const pc::MachineOptions options{.notices = kNotices};
  return pc::Machine::get(options);
}

pc::Video& screen() { return machine().video(); }

// Corners are inclusive, so left == right is one column. gettext and puttext check this before
// they touch a cell or the buffer.
bool validRect(int left, int top, int right, int bottom) {
  return 1 <= left && left <= right && right <= pc::kColumns && 1 <= top && top <= bottom &&
         bottom <= pc::kRows;
}

}  // namespace

void textcolor(int color) {
  pc::Video& v = screen();
  v.attr = static_cast<std::uint8_t>((v.attr & 0x70) | (color & 0x0F));
}

void textbackground(int color) {
  pc::Video& v = screen();
  // Keeps the foreground and bit 7: attribute 0x07 with colour 1 becomes 0x17.
  v.attr = static_cast<std::uint8_t>((v.attr & 0x8F) | ((color & 0x07) << 4));
}

void clrscr() {
  pc::Video& v = screen();
  // The blanks take the current attribute, so a background must be chosen before clearing to fill
  // the screen.
  v.cells.fill(pc::Cell{' ', v.attr});
  v.cursorX = 1;
  v.cursorY = 1;
}

void gotoxy(int x, int y) {
  pc::Video& v = screen();
  // A position off the screen is ignored, not clamped: the cursor stays where it was.
  if (!pc::Video::onScreen(x, y)) return;
  v.cursorX = x;
  v.cursorY = y;
}

int cprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the formatting pass needs its own copy.
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return length;
  }
  // One byte more for the terminating zero, which the loop below leaves unprinted.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  pc::Video& v = screen();
  for (int i = 0; i < length; ++i) v.teletype(static_cast<std::uint8_t>(text[i]));
  return length;
}

int gettext(int left, int top, int right, int bottom, void* buffer) {
  if (!validRect(left, top, right, bottom)) return 0;
  const pc::Video& v = screen();
  // Two bytes a cell, character then attribute, row by row: a 3 by 2 rectangle needs a buffer of
  // 12 bytes.
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      *out++ = v.at(x, y).ch;
      *out++ = v.at(x, y).attr;
    }
  }
  return 1;
}

int puttext(int left, int top, int right, int bottom, const void* buffer) {
  if (!validRect(left, top, right, bottom)) return 0;
  pc::Video& v = screen();
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x, in += 2) v.at(x, y) = pc::Cell{in[0], in[1]};
  }
  return 1;
}

int getch() { return machine().getKey(); }

void delay(unsigned milliseconds) { machine().delay(std::chrono::milliseconds(milliseconds)); }

void sleep(unsigned seconds) { machine().delay(std::chrono::seconds(seconds)); }

void sound(unsigned hz) { machine().sound(hz); }

void nosound() { machine().nosound(); }

int int86(int interrupt, REGS* in, REGS* out) { return pc::int86(screen(), interrupt, in, out); }

std::FILE* fopen(const char* path, const char* mode) {
  // Anything but plain reading is refused before the path is looked at.
  if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  return pc::openRegularFile(path);
}

int scanf(const char* format, float* value) {
  // Any other format returns 0 with no input consumed and *value unchanged.
  if (std::strcmp(format, "%f") != 0) return 0;
  return pc::scanFloat(machine().standardInput(), *value);
}

int fgetc(std::FILE* stream) {
  // stdin has to go through the machine's input, the source scanf reads from, so that mixed calls
  // continue where the last one stopped.
  if (stream != stdin) return std::fgetc(stream);
  return machine().standardInput().get();
}

int system(const char* command) { return machine().run(command); }

}  // namespace varmotis
