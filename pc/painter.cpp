#include "pc/painter.hpp"

#include <algorithm>
#include <string_view>

#include "pc/utf8.hpp"

namespace pc {

namespace {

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

// The first wording that fits; the last one is cut to fit if even it does not.
std::vector<std::string> noticeLines(int cols, int rows, std::span<const std::string> wordings) {
  std::vector<std::string> lines;
  for (const std::string& text : wordings) {
    lines = wrapWords(text, static_cast<std::size_t>(cols));
    if (lines.size() <= static_cast<std::size_t>(rows)) return lines;
  }
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(rows)));
  return lines;
}

}  // namespace

Painter::Painter(const TerminalCaps& caps) : encoder_(caps) {}

void Painter::setColumns(int columns) {
  if (columns != columns_) invalidate();
  columns_ = columns;
}

void Painter::invalidate() {
  frameKnown_ = false;
  cursorColor_ = kUnknownColor;
  notice_.clear();
  noticeCols_ = noticeRows_ = 0;
}

void Painter::bell() { bellPending_ = true; }

bool Painter::changed(const Frame& want, int visibleRows, Position cursor) const {
  if (!frameKnown_ || bellPending_ || cursor != shownCursor_) return true;
  for (int y = 1; y <= visibleRows; ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      if (skipped_[cellIndex(x, y)]) continue;
      if (!looksSame(want.at(x, y), shown_.at(x, y), cursor == Position{x, y})) return true;
    }
  }
  return false;
}

void Painter::paint(const Video& video, int visibleRows, std::string& out) {
  visibleRows = std::clamp(visibleRows, 1, kRows);
  if (visibleRows != shownRows_) frameKnown_ = false;
  Position cursor{std::clamp(video.cursorX, 1, kColumns),
                  std::clamp(video.cursorY, 1, visibleRows)};
  Frame want = frameOf(video);
  skipped_.reset();
  if (holdNonAscii_) {
    // Rows with a cell that needs more than ASCII are left alone meanwhile, and go out whole
    // with the first paint after: as cheap as one paint of them.
    for (int y = 1; y <= kRows; ++y) {
      bool held = false;
      for (int x = 1; x <= kColumns; ++x) held = held || want.at(x, y).glyph > 0x7F;
      for (int x = 1; held && x <= kColumns; ++x) skipped_[cellIndex(x, y)] = true;
    }
  }
  if (!changed(want, visibleRows, cursor)) return;

  cursor_ = cursor;
  Encoder::beginFrame(out);
  full_ = !frameKnown_;
  if (full_) encoder_.clear(out);
  const TerminalCaps& caps = encoder_.caps();
  if (!full_ && caps.scrollRegion && (caps.scrollUpDown || caps.indexReverse)) {
    // The row a scroll brings in takes the pen's background only with bce, and on a terminal
    // wider than 80 its columns past 80 take it too: only with bce on 80 columns is it filled in
    // the colour it wants, else it comes in in the default colours and is written. The cost is
    // in cells written: the scroll's own bytes, pen changes around it and a move after it.
    ScrollCost cost{static_cast<int>(encoder_.scrollCost(1, kRows, true)) + 27,
                    caps.backgroundErase && columns_ == kColumns};
    if (auto scroll = bestScroll(want, shown_, visibleRows, cost)) scrollRows(*scroll, out);
  }
  if (!full_) eraseScreenIfBlank(want, visibleRows, out);
  for (int y = 1; y <= visibleRows; ++y) paintRow(want, y, out);
  if (bellPending_) Encoder::bell(out);
  // Where the terminal draws the cursor in a colour of its own, it takes its cell's foreground,
  // as on the PC.
  if (caps.cursorColor && want.at(cursor.x, cursor.y).fg != cursorColor_) {
    cursorColor_ = want.at(cursor.x, cursor.y).fg;
    encoder_.cursorColor(cursorColor_, out);
  }
  encoder_.moveTo(cursor, out);
  Encoder::endFrame(out);

  shownCursor_ = cursor;
  frameKnown_ = true;
  shownRows_ = visibleRows;
  bellPending_ = false;
  notice_.clear();
  noticeCols_ = noticeRows_ = 0;
}

void Painter::scrollRows(const Scroll& scroll, std::string& out) {
  if (scroll.in.bg == kDefaultColor) {
    // Whatever the terminal fills with, the default pen gives the default colours.
    encoder_.setPen(Pen{}, out);
  } else {
    encoder_.setPen(Pen{encoder_.pen().fg, scroll.in.bg, false}, out);
  }
  encoder_.scroll(scroll.top, scroll.bottom, scroll.up, out);
  applyScroll(scroll, shown_);
}

// A screen cleared in one colour (the exit's) is one ED; the cell under the cursor is written
// after it. ED fills the whole terminal, so only one of the screen's size.
void Painter::eraseScreenIfBlank(const Frame& want, int visibleRows, std::string& out) {
  if (!encoder_.caps().backgroundErase || columns_ != kColumns || rows_ != visibleRows) return;
  const Look& blank = want.at(cursor_.x == 1 ? 2 : 1, 1);
  int changedCells = 0;
  for (int y = 1; y <= visibleRows; ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      const Look& look = want.at(x, y);
      if (underCursor(x, y)) continue;
      if (!erasable(look) || look.bg != blank.bg) return;
      if (needs(want, x, y)) ++changedCells;
    }
  }
  if (static_cast<std::size_t>(changedCells) <= Encoder::eraseScreenCost() + 20) return;
  encoder_.setPen(penFor(blank, false), out);
  encoder_.eraseScreen(out);
  for (int y = 1; y <= visibleRows; ++y) {
    for (int x = 1; x <= kColumns; ++x) shown_.at(x, y) = Look{U' ', kUnknownColor, blank.bg};
  }
}

bool Painter::needs(const Frame& want, int x, int y) const {
  return full_ || !looksSame(want.at(x, y), shown_.at(x, y), underCursor(x, y));
}

void Painter::paintRow(const Frame& want, int y, std::string& out) {
  for (int x = 1; x <= kColumns;) {
    if (!needs(want, x, y)) {
      ++x;
      continue;
    }
    if (skipped_[cellIndex(x, y)]) {
      shown_.at(x, y) = Look{};  // matches nothing: sent once the hold ends
      ++x;
      continue;
    }
    Erase erase = erasePays(want, x, y);
    if (erase.count > 0) {
      eraseCells(x, y, erase, want.at(x, y), out);
      x += erase.count;
      continue;
    }
    rewriteUpTo(want, {x, y}, out);
    sendCell(x, y, want.at(x, y), out);
    ++x;
  }
}

// Which cells from x to erase in one go rather than write; none when writing is cheaper. An
// erase relies on bce. The cell under the resting cursor is always written: many terminals draw
// the cursor in its cell's foreground, which an erase may leave as the terminal's own. ECH to
// the terminal's right edge leaves the last cell to some terminals (Terminology): a run that
// reaches it is erased by EL, or by ECH short of it with the last cell written. EL erases to the
// terminal's right edge, so only when that is at 80.
Painter::Erase Painter::erasePays(const Frame& want, int x, int y) const {
  const TerminalCaps& caps = encoder_.caps();
  const Look& first = want.at(x, y);
  auto joins = [&](int at) {
    const Look& look = want.at(at, y);
    return erasable(look) && look.bg == first.bg && !underCursor(at, y);
  };
  if (!caps.backgroundErase || !joins(x)) return {};
  int last = x;  // the last cell that needs painting in the run of x's blanks
  int end = x;
  for (; end <= kColumns && joins(end); ++end) {
    if (needs(want, end, y)) last = end;
  }
  bool atEdge = columns_ == kColumns;
  Erase best;
  std::size_t bestCost = static_cast<std::size_t>(last - x + 1);  // writing them
  int echLast = atEdge && last == kColumns ? kColumns - 1 : last;
  if (caps.eraseChars && echLast >= x) {
    int count = echLast - x + 1;
    int next = echLast + 1;  // where the cursor is wanted next on this row, if anywhere
    while (next <= kColumns && !needs(want, next, y)) ++next;
    std::size_t cost = Encoder::eraseCharsCost(count);
    if (next <= kColumns) {
      cost += encoder_.moveCost({x, y}, {next, y});
      std::size_t writtenMove = encoder_.moveCost({echLast + 1, y}, {next, y});
      cost = cost > writtenMove ? cost - writtenMove : 0;
    }
    if (cost < bestCost) best = {count, false}, bestCost = cost;
  }
  if (caps.eraseLine && atEdge && end > kColumns && Encoder::eraseLineCost() < bestCost) {
    best = {kColumns - x + 1, true};
  }
  return best;
}

// Background colour erase: the terminal fills erased cells with the pen's background.
void Painter::eraseCells(int x, int y, const Erase& erase, const Look& blank, std::string& out) {
  encoder_.moveTo({x, y}, out);
  encoder_.setPen(penFor(blank, false), out);
  if (erase.toLineEnd) {
    encoder_.eraseLine(out);
  } else {
    encoder_.eraseChars(erase.count, out);
  }
  // Some terminals keep the pen's foreground in erased cells, some their own.
  Look erased{U' ', kUnknownColor, blank.bg, false};
  for (int i = 0; i < erase.count; ++i) shown_.at(x + i, y) = erased;
}

// Unchanged cells between the cursor and `to` on its row, written again when that is shorter
// than a move and needs no change of pen.
void Painter::rewriteUpTo(const Frame& want, Position to, std::string& out) {
  Position from = encoder_.cursor();
  if (from.y != to.y || from.x == 0 || from.x >= to.x) return;
  std::size_t budget = encoder_.moveCost(from, to);
  std::size_t length = 0;
  for (int x = from.x; x < to.x; ++x) {
    if (!(penFor(want.at(x, to.y), underCursor(x, to.y)) == encoder_.pen())) return;
    length += utf8Length(want.at(x, to.y).glyph) + (want.at(x, to.y).ltrOverride ? 3 : 0);
    if (length >= budget) return;
  }
  for (int x = from.x; x < to.x; ++x) sendCell(x, to.y, want.at(x, to.y), out);
}

void Painter::sendCell(int x, int y, const Look& look, std::string& out) {
  encoder_.moveTo({x, y}, out);
  encoder_.setPen(penFor(look, underCursor(x, y)), out);
  encoder_.put(look.glyph, out);
  if (look.ltrOverride) encoder_.leftToRightOverride(out);
  shown_.at(x, y) = inPen(look);
}

Pen Painter::penFor(const Look& look, bool underCursor) const {
  Pen want{look.fg, look.bg, look.blink};
  // A blank's foreground does not show, so any VGA one will do; the terminal's default is none
  // of them and is left behind. Under the resting cursor it shows in many terminals.
  int penFg = encoder_.pen().fg;
  if (isBlank(look.glyph) && !underCursor && penFg >= 0) want.fg = penFg;
  return want;
}

Look Painter::inPen(const Look& look) const {
  Look shown = look;
  shown.fg = static_cast<std::int8_t>(encoder_.pen().fg);
  return shown;
}

void Painter::paintNotice(int cols, int rows, std::span<const std::string> wordings,
                          std::string& out) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  std::vector<std::string> lines = noticeLines(cols, rows, wordings);
  if (cols == noticeCols_ && rows == noticeRows_ && lines == notice_) {
    if (!bellPending_) return;
    Encoder::beginFrame(out);
    Encoder::bell(out);
    Encoder::endFrame(out);
    bellPending_ = false;
    return;
  }
  invalidate();
  Encoder::beginFrame(out);
  encoder_.clear(out);
  int top = (rows - static_cast<int>(lines.size())) / 2 + 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    encoder_.text((cols - static_cast<int>(lines[i].size())) / 2 + 1, top + static_cast<int>(i),
                  lines[i], out);
  }
  if (bellPending_) Encoder::bell(out);
  Encoder::endFrame(out);
  bellPending_ = false;
  notice_ = std::move(lines);
  noticeCols_ = cols;
  noticeRows_ = rows;
}

}  // namespace pc
