#include "pc/paint/painter.hpp"

#include <algorithm>

#include "pc/paint/font_runs.hpp"

namespace pc {

Painter::Painter(const TerminalCaps& caps) : encoder_(caps) {}

void Painter::setColumns(int columns) {
  if (columns != surface_.columns) invalidate();
  surface_.columns = columns;
}

void Painter::invalidate() {
  frameKnown_ = false;
  cursorColor_ = kUnknownColor;
  notice_.reset();
}

void Painter::bell() { bellPending_ = true; }

void Painter::ringBell(std::string& out) {
  ByteSink sink(out);
  Encoder::ringBell(sink);
}

bool Painter::wouldPaint(const Video& video, int visibleRows) const {
  return changeFor(video, visibleRows).sends;
}

void Painter::paint(const Video& video, int visibleRows, std::string& out) {
  Change change = changeFor(video, visibleRows);
  if (!change.sends) return;
  PaintPlan plan;
  plan.clear = !change.known;
  encoder_.place(Placement::centred(surface_.columns, surface_.rows, change.diff.rows()));
  plan.bell = bellPending_;
  plan.cursor = change.diff.cursor();
  // Where the terminal draws the cursor in a colour of its own, it takes its cell's foreground,
  // as on the PC.
  int cursorFg = change.want.at(plan.cursor.x, plan.cursor.y).fg;
  if (setsCursorColor(caps(), workArounds_) && cursorFg != cursorColor_) {
    plan.cursorColor = cursorColor_ = cursorFg;
  }
  planCells(plan, change.want, change.diff, surface_, encoder_, shown_);
  ByteSink sink(out);
  encoder_.send(plan, sink);

  shownCursor_ = plan.cursor;
  frameKnown_ = true;
  shownRows_ = change.diff.rows();
  heldBack_ = heldRows(change.want).any();
  bellPending_ = false;
  notice_.reset();
}

Painter::Change Painter::changeFor(const Video& video, int visibleRows) const {
  int rows = std::clamp(visibleRows, 1, kRows);
  Position cursor{std::clamp(video.cursorX, 1, kColumns), std::clamp(video.cursorY, 1, rows)};
  Frame want = frameFor(video);
  RowSet held = heldRows(want);
  // The screen moved in the terminal (a resize): all of it again, and its border.
  bool known = frameKnown_ && rows == shownRows_ &&
               encoder_.placement() == Placement::centred(surface_.columns, surface_.rows, rows);
  FrameDiff diff = known ? FrameDiff(want, shown_, rows, cursor, held)
                         : FrameDiff::everything(rows, cursor, held);
  bool sends = !known || bellPending_ || cursor != shownCursor_ || diff.any();
  return {want, diff, known, sends};
}

void Painter::useWorkArounds(const WorkArounds& workArounds) {
  workArounds_ = workArounds;
  // Colours the terminal takes beyond its entry: every cell again in them. Never fewer than
  // the entry and COLORTERM say.
  if (workArounds.colorMode && *workArounds.colorMode < caps().colorMode) {
    TerminalCaps caps = encoder_.caps();
    caps.colorMode = *workArounds.colorMode;
    encoder_ = Encoder(caps);
    invalidate();
  }
}

Frame Painter::frameFor(const Video& video) const {
  Frame frame = frameOf(video, workArounds_.ltrOverride);
  if (workArounds_.mirrorRightToLeftRuns) mirrorRightToLeftRuns(frame);
  return frame;
}

// Rows with a glyph beyond ASCII wait for the hold to end.
RowSet Painter::heldRows(const Frame& want) const {
  RowSet held;
  if (!holdNonAscii_) return held;
  for (int y = 1; y <= kRows; ++y) {
    for (int x = 1; x <= kColumns && !held[y - 1]; ++x) held[y - 1] = want.at(x, y).glyph > 0x7F;
  }
  return held;
}

void Painter::paintNotice(const NoticeView& notice, std::string& out) {
  ByteSink sink(out);
  if (notice_ == notice) {
    if (!bellPending_) return;
    Encoder::ringBell(sink);
    bellPending_ = false;
    return;
  }
  invalidate();
  encoder_.sendNotice(notice, bellPending_, sink);
  bellPending_ = false;
  notice_ = notice;
}

}  // namespace pc
