#include "pc/painter.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/glyphs.hpp"
#include "pc/utf8.hpp"

namespace pc {

namespace {

constexpr std::string_view kFrameBegin = "\x1b[?2026h";
constexpr std::string_view kFrameEnd = "\x1b[?2026l";
// Reset first so that the clear fills the terminal in its default colours.
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";

void appendNumber(int n, std::string& out) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// A control character would act instead of showing; an empty cell shows as a space. A Persian
// letter's form follows the cell to its right (a blank past column 80).
char32_t printableGlyph(std::uint8_t byte, std::uint8_t right = ' ') {
  char32_t cp = joinedGlyph(byte, right);
  return (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) ? U' ' : cp;
}

// A glyph that shows no foreground.
bool isBlank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

int fgOf(std::uint8_t attr) { return attr & 0x0F; }
int bgOf(std::uint8_t attr) { return (attr >> 4) & 0x07; }
bool blinkOf(std::uint8_t attr) { return (attr & 0x80) != 0; }

// The byte to the right of column x of a row, which a letter's form depends on.
std::uint8_t rightOf(const Cell* row, int x) { return x < kColumns ? row[x].ch : ' '; }

// Whether a user sees the cells at column x of the two rows the same: a blank's foreground does
// not show, and a letter looks changed when its right neighbour changes its form.
bool looksSame(const Cell* rowA, const Cell* rowB, int x) {
  Cell a = rowA[x - 1], b = rowB[x - 1];
  char32_t glyph = printableGlyph(a.ch, rightOf(rowA, x));
  return glyph == printableGlyph(b.ch, rightOf(rowB, x)) && bgOf(a.attr) == bgOf(b.attr) &&
         blinkOf(a.attr) == blinkOf(b.attr) && (isBlank(glyph) || fgOf(a.attr) == fgOf(b.attr));
}

void appendCup(int x, int y, std::string& out) {
  out += "\x1b[";
  if (y != 1 || x != 1) appendNumber(y, out);
  if (x != 1) {
    out += ';';
    appendNumber(x, out);
  }
  out += 'H';
}

// CSI n <final>, n left out when it is 1.
std::string csi(int n, char final) {
  std::string out = "\x1b[";
  if (n != 1) appendNumber(n, out);
  out += final;
  return out;
}

std::string ech(int count) { return csi(count, 'X'); }

std::string shorter(std::string a, std::string b) { return b.size() < a.size() ? b : a; }

std::string horizontalMove(int from, int to) {
  if (from == to) return "";
  std::string best = to == 1 ? std::string(1, '\r') : csi(to, 'G');
  if (to > from) return shorter(best, csi(to - from, 'C'));
  best = shorter(best, csi(from - to, 'D'));
  return from - to <= 2 ? shorter(best, std::string(from - to, '\b')) : best;
}

std::string verticalMove(int from, int to) {
  if (from == to) return "";
  return shorter(csi(to, 'd'), to > from ? csi(to - from, 'B') : csi(from - to, 'A'));
}

// A cell that an erase in its background shows the same: a space that does not blink.
bool erasable(Cell cell) { return printableGlyph(cell.ch) == U' ' && !blinkOf(cell.attr); }

// The blank that an erase of row y should leave, in the background most of its spaces have.
Cell blankFor(const Video& video, int y) {
  std::array<int, 8> spaces{};
  for (int x = 1; x <= kColumns; ++x) {
    if (erasable(video.at(x, y))) ++spaces[bgOf(video.at(x, y).attr)];
  }
  auto most = std::max_element(spaces.begin(), spaces.end());
  int bg = *most > 0 ? static_cast<int>(most - spaces.begin()) : bgOf(video.at(1, y).attr);
  return Cell{' ', static_cast<std::uint8_t>(bg << 4 | 0x07)};
}

// Greedy word wrap to `width` columns; a word longer than a line is cut.
std::vector<std::string> wrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    std::size_t end = std::min(text.find(' '), text.size());
    std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    for (; word.size() > width; word.remove_prefix(width)) {
      lines.emplace_back(word.substr(0, width));
    }
    if (word.empty()) continue;
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The longest wording that fits; the last one is cut to fit if even it does not.
std::vector<std::string> noticeLines(int cols, int rows) {
  std::string size = std::to_string(cols) + "x" + std::to_string(rows);
  const std::string wordings[] = {
      "VARMOTIS needs a terminal of at least 80x24; this one is " + size + ".",
      "VARMOTIS needs 80x24, not " + size + ".",
      "Needs 80x24.",
      "80x24",
  };
  std::vector<std::string> lines;
  for (const std::string& text : wordings) {
    lines = wrapWords(text, static_cast<std::size_t>(cols));
    if (lines.size() <= static_cast<std::size_t>(rows)) return lines;
  }
  lines.resize(static_cast<std::size_t>(rows));
  return lines;
}

}  // namespace

bool backgroundEraseFrom(const char* term) {
  return term == nullptr || std::string_view(term).substr(0, 6) != "screen";
}

Painter::Painter(ColorMode mode, bool backgroundErase)
    : mode_(mode), backgroundErase_(backgroundErase) {}

void Painter::invalidate() {
  frameKnown_ = false;
  noticeCols_ = noticeRows_ = 0;
}

void Painter::bell() { bellPending_ = true; }

bool Painter::changed(const Video& video, int visibleRows, Position cursor) const {
  if (!frameKnown_ || bellPending_ || cursor != shownCursor_) return true;
  for (int y = 1; y <= visibleRows; ++y) {
    if (rowDiff(video, y, y) != 0) return true;
  }
  return false;
}

void Painter::paint(const Video& video, int visibleRows, std::string& out) {
  visibleRows = std::clamp(visibleRows, 1, kRows);
  if (visibleRows != shownRows_) frameKnown_ = false;
  Position cursor{std::clamp(video.cursorX, 1, kColumns),
                  std::clamp(video.cursorY, 1, visibleRows)};
  if (!changed(video, visibleRows, cursor)) return;

  out += kFrameBegin;
  bool full = !frameKnown_;
  if (full) {
    out += kResetAndClear;
    pen_ = {};
    termCursor_ = {};
  }
  if (!full && backgroundErase_) {
    if (auto scroll = bestScroll(video, visibleRows)) scrollRegion(*scroll, out);
  }
  for (int y = 1; y <= visibleRows; ++y) paintRow(video, y, full, out);
  if (bellPending_) out += '\a';
  moveTo(cursor, out);
  out += kFrameEnd;

  shownCursor_ = cursor;
  frameKnown_ = true;
  shownRows_ = visibleRows;
  bellPending_ = false;
  noticeCols_ = noticeRows_ = 0;
}

int Painter::rowDiff(const Video& video, int y, int shownRow) const {
  int differ = 0;
  const Cell* row = &video.at(1, y);
  for (int x = 1; x <= kColumns; ++x) differ += !looksSame(row, shownRowAt(shownRow), x);
  return differ;
}

// Rows whose content moved up or down one row, when scrolling them there saves bytes. Measured
// in changed cells, against a region's cost of about 40 bytes. Row 1 never scrolls off the top:
// a terminal may keep it as history.
std::optional<Painter::Scroll> Painter::bestScroll(const Video& video, int rows) const {
  constexpr int kRegionCost = 40;
  std::array<int, kRows + 2> changedCells{}, movedUp{}, movedDown{}, blankCost{};
  for (int y = 1; y <= rows; ++y) {
    changedCells[y] = rowDiff(video, y, y);
    movedUp[y] = y < rows && rowDiff(video, y, y + 1) == 0;
    movedDown[y] = y > 1 && rowDiff(video, y, y - 1) == 0;
    std::array<Cell, kColumns> blanks;
    blanks.fill(blankFor(video, y));
    for (int x = 1; x <= kColumns; ++x)
      blankCost[y] += !looksSame(&video.at(1, y), blanks.data(), x);
  }
  std::optional<Scroll> best;
  int bestGain = 0;
  for (bool up : {true, false}) {
    for (int top = up ? 2 : 1; top < rows; ++top) {
      int changed = changedCells[top];
      for (int bottom = top + 1; bottom <= rows; ++bottom) {
        if (up ? !movedUp[bottom - 1] : !movedDown[bottom]) break;
        changed += changedCells[bottom];
        int gain = changed - blankCost[up ? bottom : top] - kRegionCost;
        if (gain > bestGain ||
            (gain == bestGain && best && bottom - top < best->bottom - best->top)) {
          bestGain = gain;
          best = Scroll{top, bottom, up, blankFor(video, up ? bottom : top)};
        }
      }
    }
  }
  return best;
}

// DECSTBM, then SU or SD: the terminal fills the row that comes in with the pen's background.
// Setting and resetting the region leaves the cursor at home, which is not relied on.
void Painter::scrollRegion(const Scroll& scroll, std::string& out) {
  setPen(penFor(scroll.blank), out);
  out += "\x1b[";
  appendNumber(scroll.top, out);
  out += ';';
  appendNumber(scroll.bottom, out);
  out += scroll.up ? "r\x1b[S\x1b[r" : "r\x1b[T\x1b[r";
  termCursor_ = {};
  auto row = [this](int y) { return shown_.begin() + (y - 1) * kColumns; };
  if (scroll.up) {
    std::copy(row(scroll.top + 1), row(scroll.bottom + 1), row(scroll.top));
  } else {
    std::copy_backward(row(scroll.top), row(scroll.bottom), row(scroll.bottom + 1));
  }
  int in = scroll.up ? scroll.bottom : scroll.top;
  std::fill(row(in), row(in + 1), shownAs(scroll.blank));
}

bool Painter::needs(const Video& video, int x, int y, bool full) const {
  return full || !looksSame(&video.at(1, y), shownRowAt(y), x);
}

void Painter::paintRow(const Video& video, int y, bool full, std::string& out) {
  for (int x = 1; x <= kColumns;) {
    if (!needs(video, x, y, full)) {
      ++x;
      continue;
    }
    int count = erasePays(video, x, y, full);
    if (count > 0) {
      eraseCells(x, y, count, video.at(x, y), out);
      x += count;
      continue;
    }
    rewriteUpTo(video, {x, y}, out);
    shownAt(x, y) = sendCell(x, y, video.at(x, y), rightOf(&video.at(1, y), x), out);
    ++x;
  }
}

// How many cells from x to erase in one go rather than print, 0 when printing is cheaper.
int Painter::erasePays(const Video& video, int x, int y, bool full) const {
  Cell first = video.at(x, y);
  if (!backgroundErase_ || !erasable(first)) return 0;
  int last = x;  // the last cell that needs painting in the run of x's blanks
  int end = x;
  for (; end <= kColumns && erasable(video.at(end, y)) &&
         bgOf(video.at(end, y).attr) == bgOf(first.attr);
       ++end) {
    if (needs(video, end, y, full)) last = end;
  }
  int count = last - x + 1;
  int next = last + 1;  // where the cursor is wanted next on this row, if anywhere
  while (next <= kColumns && !needs(video, next, y, full)) ++next;
  std::size_t cost = ech(count).size();
  if (next <= kColumns) {
    cost += moveBytes({x, y}, {next, y}).size();
    std::size_t printedMove = moveBytes({last + 1, y}, {next, y}).size();
    cost = cost > printedMove ? cost - printedMove : 0;
  }
  return cost < static_cast<std::size_t>(count) ? count : 0;
}

// Background colour erase: the terminal fills erased cells with the pen's background.
void Painter::eraseCells(int x, int y, int count, Cell blank, std::string& out) {
  moveTo({x, y}, out);
  setPen(penFor(blank), out);
  out += ech(count);
  Cell erased = shownAs(Cell{' ', blank.attr});
  for (int i = 0; i < count; ++i) shownAt(x + i, y) = erased;
}

// Unchanged cells between the cursor and `to` on its row, written again when that is shorter
// than a move and needs no change of pen.
void Painter::rewriteUpTo(const Video& video, Position to, std::string& out) {
  if (termCursor_.y != to.y || termCursor_.x == 0 || termCursor_.x >= to.x) return;
  std::size_t budget = moveBytes(termCursor_, to).size();
  std::string glyphs;
  for (int x = termCursor_.x; x < to.x; ++x) {
    Cell cell = video.at(x, to.y);
    if (!(penFor(cell) == pen_)) return;
    appendUtf8(printableGlyph(cell.ch, rightOf(&video.at(1, to.y), x)), glyphs);
    if (glyphs.size() >= budget) return;
  }
  out += glyphs;
  for (int x = termCursor_.x; x < to.x; ++x) shownAt(x, to.y) = shownAs(video.at(x, to.y));
  termCursor_ = to;
}

Cell Painter::sendCell(int x, int y, Cell cell, std::uint8_t right, std::string& out) {
  moveTo({x, y}, out);
  setPen(penFor(cell), out);
  appendUtf8(printableGlyph(cell.ch, right), out);
  // Past column 80 the terminal waits to wrap; the next cell needs a CUP whatever comes next.
  termCursor_ = x < kColumns ? Position{x + 1, y} : Position{};
  return shownAs(cell);
}

Painter::Pen Painter::penFor(Cell cell) const {
  Pen want{fgOf(cell.attr), bgOf(cell.attr), blinkOf(cell.attr)};
  // A blank's foreground does not show, so any VGA one will do; the terminal's default is none
  // of them and is left behind.
  if (isBlank(printableGlyph(cell.ch)) && pen_.fg >= 0) want.fg = pen_.fg;
  return want;
}

// The cell in the pen's foreground, which differs from the cell's own only for a blank.
Cell Painter::shownAs(Cell cell) const {
  return Cell{cell.ch, static_cast<std::uint8_t>((cell.attr & 0xF0) | pen_.fg)};
}

void Painter::moveTo(Position to, std::string& out) {
  if (to == termCursor_) return;
  out += moveBytes(termCursor_, to);
  termCursor_ = to;
}

// The shortest of CUP and, from a known position, a move along each axis (CR, BS, CHA, CUF,
// CUB; VPA, CUU, CUD). None of them scrolls, whatever the terminal's size.
std::string Painter::moveBytes(Position from, Position to) {
  std::string best;
  appendCup(to.x, to.y, best);
  if (from.x == 0) return best;
  std::string along = horizontalMove(from.x, to.x) + verticalMove(from.y, to.y);
  return along.size() < best.size() ? along : best;
}

void Painter::setPen(Pen want, std::string& out) {
  if (want == pen_) return;
  out += "\x1b[";
  std::size_t first = out.size();
  auto separate = [&] {
    if (out.size() != first) out += ';';
  };
  if (want.fg != pen_.fg) appendColor(false, want.fg, out);
  if (want.bg != pen_.bg) {
    separate();
    appendColor(true, want.bg, out);
  }
  if (want.blink != pen_.blink) {
    separate();
    out += want.blink ? "5" : "25";
  }
  out += 'm';
  pen_ = want;
}

void Painter::appendColor(bool background, int vgaIndex, std::string& out) const {
  switch (mode_) {
    case ColorMode::kTrueColor: {
      Rgb c = vgaColor(vgaIndex);
      out += background ? "48;2;" : "38;2;";
      appendNumber(c.r, out);
      out += ';';
      appendNumber(c.g, out);
      out += ';';
      appendNumber(c.b, out);
      return;
    }
    case ColorMode::k256:
      out += background ? "48;5;" : "38;5;";
      appendNumber(nearest256(vgaIndex), out);
      return;
    case ColorMode::k16: {
      int ansi = ansi16(vgaIndex);
      int base = background ? (ansi < 8 ? 40 : 100) : (ansi < 8 ? 30 : 90);
      appendNumber(base + ansi % 8, out);
      return;
    }
  }
}

void Painter::paintNotice(int cols, int rows, std::string& out) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  if (cols == noticeCols_ && rows == noticeRows_) {
    if (!bellPending_) return;
    out += kFrameBegin;
    out += '\a';
    out += kFrameEnd;
    bellPending_ = false;
    return;
  }
  invalidate();
  std::vector<std::string> lines = noticeLines(cols, rows);
  out += kFrameBegin;
  out += kResetAndClear;
  int top = (rows - static_cast<int>(lines.size())) / 2 + 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    appendCup((cols - static_cast<int>(lines[i].size())) / 2 + 1, top + static_cast<int>(i), out);
    out += lines[i];
  }
  if (bellPending_) out += '\a';
  out += kFrameEnd;
  bellPending_ = false;
  noticeCols_ = cols;
  noticeRows_ = rows;
}

}  // namespace pc
