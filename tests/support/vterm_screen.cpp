/*
 * Feeds terminal output to libvterm and reads the resulting screen back. Bytes pass through
 * feedFrames, which cuts them after each frame-end marker, then through feedRaw, which holds back
 * an incomplete UTF-8 character; libvterm's callbacks meanwhile update the flags and counters. The
 * cell readers add the view's offset and go through cellAt, which turns 1-based positions into
 * libvterm's 0-based ones. The marker progress and the held bytes outlive a call, so input may be
 * cut at any byte.
 */
#include "support/vterm_screen.hpp"

#include <vterm.h>

#include <array>
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "support/frame_end.hpp"
#include "support/utf8_text.hpp"
#include "support/vga_colours.hpp"

namespace testsupport {

namespace {

// xterm's colours above 15: a 6x6x6 cube, then 24 greys (libvterm's own cube differs).
Rgb xtermColor(int index) {
  static constexpr int kLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  if (index >= 232) {
    int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  // Red counts in 36s, green in 6s and blue in ones: index 208 is cube entry 192, whose digits 5,
  // 2, 0 give #FF8700.
  int cube = index - 16;
  return {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
}

VTermScreenCell cellAt(const VTermScreen* screen, int rows, int cols, int col, int row) {
  // The bounds are the whole terminal's, not the view's, as callers have already added the view's
  // offset.
  if (col < 1 || col > cols || row < 1 || row > rows) {
    throw std::out_of_range("cell " + std::to_string(col) + "," + std::to_string(row));
  }
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{.row = row - 1, .col = col - 1}, &cell);
  return cell;
}

// Length of an unfinished UTF-8 sequence at the end of `bytes`, 0 when none.
std::size_t incompleteUtf8Tail(std::string_view bytes) {
  // Three bytes back is enough, since the longest character has four. Continuation bytes are
  // skipped until a lead byte tells the length: a tail of E2 94 needs three bytes and has two, so
  // 2 is returned; with 80 after it the character is complete and the result is 0.
  for (std::size_t n = 1; n <= 3 && n <= bytes.size(); ++n) {
    auto c = static_cast<unsigned char>(bytes[bytes.size() - n]);
    if ((c & 0xC0) == 0x80) continue;
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > n ? n : 0;
  }
  return 0;
}

Rgb rgbOf(const VTermScreen* screen, VTermColor c) {
  // Indexed colours are resolved here rather than by libvterm, so that those above 15 follow
  // xterm's cube. The defaults are kept out of this branch and converted by libvterm, in place in
  // the local copy.
  if (VTERM_COLOR_IS_INDEXED(&c) && !VTERM_COLOR_IS_DEFAULT_FG(&c) &&
      !VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    return c.indexed.idx < 16 ? vgaRgb(vgaOfAnsi(c.indexed.idx)) : xtermColor(c.indexed.idx);
  }
  vterm_screen_convert_color_to_rgb(screen, &c);
  return {c.rgb.red, c.rgb.green, c.rgb.blue};
}

int indexOf(const VTermColor& c) {
  // The default marks are flags beside the colour's type, so they are tested before the index.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -2;
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

}  // namespace

std::string toString(Rgb c) {
  // Room for '#', six digits and the terminating null; the masks hold each component to two
  // digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r & 0xFF, c.g & 0xFF, c.b & 0xFF);
  return text;
}

void PrintTo(const Rgb& c, std::ostream* os) { *os << toString(c); }

// The `user` pointer is the VtermScreen the constructor registered; being nested, these functions
// can set its private members. Returning 1 tells libvterm the event was handled.
struct VtermScreen::Events {
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean;
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<VtermScreen*>(user)->bells_;
    return 1;
  }
  static int pushline(int, const VTermScreenCell*, void* user) {
    ++static_cast<VtermScreen*>(user)->scrolledOff_;
    return 1;
  }
  static constexpr VTermScreenCallbacks kCallbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = settermprop,
      .bell = bell,
      .resize = nullptr,
      .sb_pushline = pushline,
      .sb_popline = nullptr,
  };
};

void VtermScreen::FreeVterm::operator()(VTerm* vt) const { vterm_free(vt); }

VtermScreen::VtermScreen(int rows, int cols)
    : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
  if (!vt_) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_.get(), 1);
  screen_ = vterm_obtain_screen(vt_.get());
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm keeps this address, so the object must stay where it is. The callbacks go in before
  // the reset, so that the properties it reports arrive here too.
  vterm_screen_set_callbacks(screen_, &Events::kCallbacks, this);
  vterm_screen_reset(screen_, 1);
  VTermState* state = vterm_obtain_state(vt_.get());
  // ANSI and VGA numbers have red and blue swapped: ANSI 4 becomes VGA 1, #0000AA.
  for (int i = 0; i < 16; ++i) {
    Rgb vga = vgaRgb(vgaOfAnsi(i));
    VTermColor c;
    vterm_color_rgb(&c, vga.r, vga.g, vga.b);
    vterm_state_set_palette_color(state, i, &c);
  }
}

VtermScreen::~VtermScreen() = default;

// libvterm 0.1.4 garbles a UTF-8 character split across two writes, which a pseudo-terminal's
// reads do: an incomplete character at the end waits for the rest.
void VtermScreen::feedRaw(std::string_view bytes) {
  std::string data = std::move(utf8Carry_);
  data += bytes;
  std::size_t keep = incompleteUtf8Tail(data);
  utf8Carry_ = data.substr(data.size() - keep);
  // Nothing is written while all there is belongs to an unfinished character; it stays in the
  // carry.
  if (data.size() > keep) vterm_input_write(vt_.get(), data.data(), data.size() - keep);
}

void VtermScreen::feed(std::string_view bytes) {
  feedFrames(bytes, [](int) {});
}

// The screen must be exactly as the marker leaves it when onFrame runs, so the bytes are fed in
// pieces, each ending with a marker. `fed` is the start of what libvterm has not yet been given.
int VtermScreen::feedFrames(std::string_view bytes, const std::function<void(int)>& onFrame) {
  int ended = 0;
  std::size_t fed = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The marker has no repeated prefix, so a mismatch can only restart at its first byte.
    if (bytes[i] == kFrameEnd[markerMatched_]) {
      ++markerMatched_;
    } else {
      markerMatched_ = bytes[i] == kFrameEnd[0] ? 1 : 0;
    }
    if (markerMatched_ < kFrameEnd.size()) continue;
    markerMatched_ = 0;
    feedRaw(bytes.substr(fed, i + 1 - fed));
    fed = i + 1;
    ++frames_;
    ++ended;
    onFrame(frames_);
  }
  // The rest is fed even if it ends inside a marker: only the matched count is needed to recognise
  // the marker's end in the next call.
  feedRaw(bytes.substr(fed));
  return ended;
}

char32_t VtermScreen::held(int col, int row) const {
  VTermScreenCell c = cellAt(screen_, rows_, cols_, col + viewCol_, row + viewRow_);
  return c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
}

namespace {

// kitty's own fonts: nothing for a blank, its own drawing for frame lines and blocks.
bool kittyRunEnd(char32_t cp) {
  return cp == U' ' || cp == U'\t' || (cp >= 0x2500 && cp <= 0x259F);
}

// HarfBuzz's guess of a run's direction goes by the first letter whose script is not Common.
enum class Direction { kNone, kLeftToRight, kRightToLeft };
Direction scriptDirection(char32_t cp) {
  // The Arabic comma, semicolon, question mark and tatweel lie in the Arabic block but have script
  // Common, so they leave the direction open for a later letter.
  bool common = cp == 0x060C || cp == 0x061B || cp == 0x061F || cp == 0x0640;
  bool arabic = (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0xFB50 && cp <= 0xFDFF) ||
                (cp >= 0xFE70 && cp <= 0xFEFC);
  if (arabic && !common) return Direction::kRightToLeft;
  bool latin = (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') ||
               (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7);
  return latin ? Direction::kLeftToRight : Direction::kNone;
}

char32_t bracketMirrored(char32_t cp) {
  switch (cp) {
    case U'(':
      return U')';
    case U')':
      return U'(';
    case U'[':
      return U']';
    case U']':
      return U'[';
    case U'{':
      return U'}';
    case U'}':
      return U'{';
    case U'<':
      return U'>';
    case U'>':
      return U'<';
    case 0xAB:
      return 0xBB;
    case 0xBB:
      return 0xAB;
    default:
      return cp;
  }
}

}  // namespace

char32_t VtermScreen::glyph(int col, int row) const {
  char32_t here = held(col, row);
  if (layout_ == Layout::kAsHeld || kittyRunEnd(here)) return here;
  int from = col, to = col;
  while (from > 1 && !kittyRunEnd(held(from - 1, row))) --from;
  while (to < cols() && !kittyRunEnd(held(to + 1, row))) ++to;
  // The first letter with a direction decides for the whole run; a run without one, such as digits
  // only, is shown as held.
  Direction direction = Direction::kNone;
  for (int x = from; x <= to && direction == Direction::kNone; ++x) {
    direction = scriptDirection(held(x, row));
  }
  if (direction != Direction::kRightToLeft) return here;
  // Mirrors the position within the run: in a run over columns 3 to 7, column 4 shows what column
  // 6 holds.
  return bracketMirrored(held(from + to - col, row));
}

// Reads the cells as held, whatever the layout, and includes the combining characters that glyph()
// leaves out.
std::string VtermScreen::rowText(int row) const {
  std::string out;
  for (int col = 1; col <= cols(); ++col) {
    VTermScreenCell c = cellAt(screen_, rows_, cols_, col + viewCol_, row + viewRow_);
    if (c.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
      testsupport::appendUtf8(c.chars[i], out);
    }
  }
  return out;
}

std::string VtermScreen::text() const {
  std::string out;
  for (int row = 1; row <= rows(); ++row) {
    std::string line = rowText(row);
    // On a blank row the search gives npos, which plus 1 wraps to 0, so the whole line is erased.
    // Its newline remains, keeping line numbers equal to row numbers.
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 1) out += '\n';
    out += line;
  }
  return out;
}

bool VtermScreen::contains(std::string_view utf8) const {
  // Rows are searched one by one, so text that wraps onto the next row is not found.
  for (int row = 1; row <= rows(); ++row) {
    if (rowText(row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

Rgb VtermScreen::fg(int col, int row) const {
  return rgbOf(screen_, cellAt(screen_, rows_, cols_, col + viewCol_, row + viewRow_).fg);
}

Rgb VtermScreen::bg(int col, int row) const {
  return rgbOf(screen_, cellAt(screen_, rows_, cols_, col + viewCol_, row + viewRow_).bg);
}

// The index is in ANSI order, not VGA order: blue is 4, red is 1.
int VtermScreen::fgIndex(int col, int row) const {
  return indexOf(cellAt(screen_, rows_, cols_, col + viewCol_, row + viewRow_).fg);
}

int VtermScreen::bgIndex(int col, int row) const {
  return indexOf(cellAt(screen_, rows_, cols_, col + viewCol_, row + viewRow_).bg);
}

bool VtermScreen::blink(int col, int row) const {
  return cellAt(screen_, rows_, cols_, col + viewCol_, row + viewRow_).attrs.blink;
}

bool VtermScreen::bold(int col, int row) const {
  return cellAt(screen_, rows_, cols_, col + viewCol_, row + viewRow_).attrs.bold;
}

// Counted from the view's left edge: with the view starting at column 6, a cursor in terminal
// column 6 reads as 1, and one in column 5 as 0.
int VtermScreen::cursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
  return pos.col + 1 - viewCol_;
}

int VtermScreen::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
  return pos.row + 1 - viewRow_;
}

}  // namespace testsupport
