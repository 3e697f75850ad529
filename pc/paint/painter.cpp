#include "pc/paint/painter.hpp"

#include <algorithm>

#include "pc/paint/font_runs.hpp"
#include "pc/paint/utf8.hpp"

namespace pc {

Painter::Painter(const TerminalCaps& caps) : encoder_(caps) {}

Frame Painter::frameFor(const Video& video) const {
  Frame frame = frameOf(video, workArounds_.ltrOverride);
  if (workArounds_.mirrorRightToLeftRuns) mirrorRightToLeftRuns(frame);
  return frame;
}

void Painter::useWorkArounds(const WorkArounds& workArounds) { workArounds_ = workArounds; }

void Painter::setColumns(int columns) {
  if (columns != columns_) invalidate();
  columns_ = columns;
}

void Painter::invalidate() {
  frameKnown_ = false;
  cursorColor_ = kUnknownColor;
  notice_.reset();
}

void Painter::bell() { bellPending_ = true; }

void Painter::ringBell(std::string& out) {
  Encoder::beginFrame(out);
  Encoder::bell(out);
  Encoder::endFrame(out);
}

bool Painter::wouldPaint(const Video& video, int visibleRows) const {
  visibleRows = std::clamp(visibleRows, 1, kRows);
  if (!frameKnown_ || visibleRows != shownRows_ || bellPending_) return true;
  Position cursor{std::clamp(video.cursorX, 1, kColumns),
                  std::clamp(video.cursorY, 1, visibleRows)};
  if (cursor != shownCursor_) return true;
  Frame want = frameFor(video);
  FrameDiff diff(want, shown_, visibleRows, cursor);
  for (int y = 1; y <= visibleRows; ++y) {
    if (held(want, y)) diff.leaveRow(y);
  }
  return diff.any();
}

void Painter::paint(const Video& video, int visibleRows, std::string& out) {
  visibleRows = std::clamp(visibleRows, 1, kRows);
  if (visibleRows != shownRows_) frameKnown_ = false;
  Position cursor{std::clamp(video.cursorX, 1, kColumns),
                  std::clamp(video.cursorY, 1, visibleRows)};
  Frame want = frameFor(video);
  FrameDiff diff = frameKnown_ ? FrameDiff(want, shown_, visibleRows, cursor)
                               : FrameDiff::everything(visibleRows);
  heldBack_ = false;
  holdBack(want, diff);
  if (frameKnown_ && !bellPending_ && cursor == shownCursor_ && !diff.any()) return;

  cursor_ = cursor;
  Encoder::beginFrame(out);
  if (!frameKnown_) encoder_.clear(out);
  const TerminalCaps& caps = encoder_.caps();
  if (frameKnown_ && caps.scrollRegion && (caps.scrollUpDown || caps.indexReverse)) {
    if (auto scroll = bestScroll(want, shown_, visibleRows, scrollCost(encoder_, columns_))) {
      scrollRows(*scroll, out);
      diff = FrameDiff(want, shown_, visibleRows, cursor);
      holdBack(want, diff);
    }
  }
  if (frameKnown_) eraseScreenIfBlank(want, diff, visibleRows, out);
  for (int y = 1; y <= visibleRows; ++y) paintRow(want, diff, y, out);
  if (bellPending_) Encoder::bell(out);
  // Where the terminal draws the cursor in a colour of its own, it takes its cell's foreground,
  // as on the PC.
  if (setsCursorColor() && want.at(cursor.x, cursor.y).fg != cursorColor_) {
    cursorColor_ = want.at(cursor.x, cursor.y).fg;
    encoder_.cursorColor(cursorColor_, out);
  }
  encoder_.moveTo(cursor, out);
  Encoder::endFrame(out);

  shownCursor_ = cursor;
  frameKnown_ = true;
  shownRows_ = visibleRows;
  bellPending_ = false;
  notice_.reset();
}

// Rows with a glyph beyond ASCII wait for the hold to end; what of them was to change is
// unknown until then.
bool Painter::held(const Frame& want, int y) const {
  if (!holdNonAscii_) return false;
  for (int x = 1; x <= kColumns; ++x) {
    if (want.at(x, y).glyph > 0x7F) return true;
  }
  return false;
}

void Painter::holdBack(const Frame& want, FrameDiff& diff) {
  for (int y = 1; y <= kRows; ++y) {
    if (!held(want, y)) continue;
    heldBack_ = true;
    for (int x = 1; x <= kColumns; ++x) {
      if (diff.changed(x, y)) shown_.at(x, y) = Look{};
    }
    diff.leaveRow(y);
  }
}

// A screen cleared in one colour (the exit's) is one ED; the cell under the cursor is written
// after it. ED fills the whole terminal, so only one of the screen's size.
void Painter::eraseScreenIfBlank(const Frame& want, FrameDiff& diff, int visibleRows,
                                 std::string& out) {
  if (!encoder_.caps().backgroundErase || columns_ != kColumns || rows_ != visibleRows) return;
  const Look& blank = want.at(cursor_.x == 1 ? 2 : 1, 1);
  int changedCells = 0;
  for (int y = 1; y <= visibleRows; ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      const Look& look = want.at(x, y);
      if (underCursor(x, y)) continue;
      if (!erasable(look) || look.bg != blank.bg) return;
      if (diff.changed(x, y)) ++changedCells;
    }
  }
  if (static_cast<std::size_t>(changedCells) <= Encoder::eraseScreenCost() + 20) return;
  encoder_.setPen(penFor(blank, false), out);
  encoder_.eraseScreen(out);
  for (int y = 1; y <= visibleRows; ++y) {
    for (int x = 1; x <= kColumns; ++x) shown_.at(x, y) = Look{U' ', kUnknownColor, blank.bg};
  }
  diff = FrameDiff(want, shown_, visibleRows, cursor_);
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

void Painter::paintRow(const Frame& want, const FrameDiff& diff, int y, std::string& out) {
  for (int x = diff.nextChange(1, y); x <= kColumns; x = diff.nextChange(x, y)) {
    Erase erase = planErase(want, diff, {x, y}, cursor_, encoder_, columns_);
    // A cell that carried the override is written again, so that nothing of it stays.
    for (int i = 0; i < erase.count; ++i) {
      if (!shown_.at(x + i, y).ltrOverride) continue;
      erase = encoder_.caps().eraseChars && i > 0 ? Erase{i, false} : Erase{};
      break;
    }
    if (erase.count > 0) {
      eraseCells({x, y}, erase, want.at(x, y), out);
      x += erase.count;
      continue;
    }
    rewriteUpTo(want, {x, y}, out);
    sendCell(x, y, want.at(x, y), out);
    ++x;
  }
}

// Background colour erase: the terminal fills erased cells with the pen's background.
void Painter::eraseCells(Position at, const Erase& erase, const Look& blank, std::string& out) {
  encoder_.moveTo(at, out);
  encoder_.setPen(penFor(blank, false), out);
  if (erase.toLineEnd) {
    encoder_.eraseLine(out);
  } else {
    encoder_.eraseChars(erase.count, out);
  }
  // Some terminals keep the pen's foreground in erased cells, some their own.
  Look erased{U' ', kUnknownColor, blank.bg, false};
  for (int i = 0; i < erase.count; ++i) shown_.at(at.x + i, at.y) = erased;
}

// Unchanged cells between the cursor and `to` on its row, written again when that is shorter
// than a move and needs no change of pen.
void Painter::rewriteUpTo(const Frame& want, Position to, std::string& out) {
  Position from = encoder_.cursor();
  if (from.y != to.y || from.x == 0 || from.x >= to.x) return;
  std::size_t bytes = 0;
  for (int x = from.x; x < to.x; ++x) {
    if (!(penFor(want.at(x, to.y), underCursor(x, to.y)) == encoder_.pen())) return;
    bytes += utf8Length(want.at(x, to.y).glyph) + (want.at(x, to.y).ltrOverride ? 3 : 0);
  }
  if (!rewritePays(bytes, to, encoder_)) return;
  for (int x = from.x; x < to.x; ++x) sendCell(x, to.y, want.at(x, to.y), out);
}

void Painter::sendCell(int x, int y, const Look& look, std::string& out) {
  encoder_.moveTo({x, y}, out);
  encoder_.setPen(penFor(look, underCursor(x, y)), out);
  encoder_.put(look.glyph, out);
  if (look.ltrOverride) Encoder::leftToRightOverride(out);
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

void Painter::paintNotice(const NoticeView& notice, std::string& out) {
  if (notice_ == notice) {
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
  for (const NoticeLine& line : notice.lines) encoder_.text(line.x, line.y, line.text, out);
  if (bellPending_) Encoder::bell(out);
  Encoder::endFrame(out);
  bellPending_ = false;
  notice_ = notice;
}

}  // namespace pc
