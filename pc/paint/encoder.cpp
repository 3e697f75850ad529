#include "pc/paint/encoder.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "pc/display/palette.hpp"
#include "pc/terminal/capability_table.hpp"

namespace pc {

namespace {

constexpr std::string_view kEraseScreen = "\x1b[2J";  // ED: the whole screen
// The border's pen: the PC's black, the foreground the terminal's own (blanks show none).
constexpr Pen kBorderPen{kDefaultColor, 0, false};

// CSI n <final>, n left out when it is 1.
void csi(int n, char final, ByteSink& out) {
  out += "\x1b[";
  if (n != 1) out.number(n);
  out += final;
}

// CSI row ; column H, each left out when it is 1 (the column only when the row is too).
void cup(Position to, ByteSink& out) {
  out += "\x1b[";
  if (to.y != 1 || to.x != 1) out.number(to.y);
  if (to.x != 1) {
    out += ';';
    out.number(to.x);
  }
  out += 'H';
}

// One axis of a move: the final bytes of its CSI sequences to an absolute place, forward
// (right, down) and back (left, up); whether CR and BS go back along it.
struct Axis {
  char absolute, forward, back;
  bool carriage;
};
constexpr Axis kAcross{'G', 'C', 'D', true};  // CHA, CUF, CUB
constexpr Axis kDown{'d', 'B', 'A', false};   // VPA, CUD, CUU

// A move along one axis: which sequence, its count and its bytes.
struct Step {
  enum Kind { kNone, kCr, kBackspace, kAbsolute, kForward, kBack } kind = kNone;
  int n = 0;
  std::size_t bytes = 0;
};

void sendStep(Step::Kind kind, int n, const Axis& axis, ByteSink& out) {
  switch (kind) {
    case Step::kNone:
      return;
    case Step::kCr:
      out += '\r';
      return;
    case Step::kBackspace:
      for (int i = 0; i < n; ++i) out += '\b';
      return;
    case Step::kAbsolute:
      return csi(n, axis.absolute, out);
    case Step::kForward:
      return csi(n, axis.forward, out);
    case Step::kBack:
      return csi(n, axis.back, out);
  }
}

Step step(Step::Kind kind, int n, const Axis& axis) {
  ByteSink count;
  sendStep(kind, n, axis, count);
  return {kind, n, count.size()};
}

// The shortest way from `from` to `to` along one axis, where `absolute` says whether the
// terminal can go to a place on it directly.
Step shortestStep(int from, int to, bool absolute, const Axis& axis) {
  if (from == to) return {};
  std::optional<Step> best;
  auto consider = [&best](Step s) {
    if (!best || s.bytes < best->bytes) best = s;
  };
  if (absolute) consider(step(Step::kAbsolute, to, axis));
  if (axis.carriage && to == 1) best = step(Step::kCr, 1, axis);
  if (to > from) {
    consider(step(Step::kForward, to - from, axis));
  } else {
    consider(step(Step::kBack, from - to, axis));
    if (axis.carriage && from - to <= 2) consider(step(Step::kBackspace, from - to, axis));
  }
  return *best;
}

}  // namespace

bool Encoder::canScroll() const {
  bool byIndex = caps_.reverseIndex && (caps_.indexLineFeed || caps_.indexEscD);
  return caps_.scrollRegion && (caps_.scrollUpDown || byIndex);
}

void Encoder::send(const PaintPlan& plan, ByteSink& out) {
  open(plan, out);
  for (const CellStep& step : plan.cells) send(step, out);
  close(plan, out);
}

void Encoder::open(const PaintPlan& plan, ByteSink& out) {
  beginFrame(out);
  if (plan.clear) clear(out);
  if (plan.scroll) {
    setPen(plan.scroll->pen, out);
    scroll(plan.scroll->top, plan.scroll->bottom, plan.scroll->up, out);
  }
  if (plan.eraseScreen) {
    setPen(*plan.eraseScreen, out);
    eraseScreen(out);
  }
}

void Encoder::send(const CellStep& step, ByteSink& out) {
  moveTo(step.at, out);
  setPen(step.pen, out);
  switch (step.kind) {
    case CellStep::Kind::kWrite:
      return put(step.glyph, step.ltrOverride, out);
    case CellStep::Kind::kEraseChars:
      return eraseChars(step.count, out);
    case CellStep::Kind::kEraseLine:
      return eraseLine(out);
  }
}

void Encoder::close(const PaintPlan& plan, ByteSink& out) {
  if (plan.bell) bell(out);
  if (plan.cursorColor != kUnknownColor) cursorColor(plan.cursorColor, out);
  moveTo(plan.cursor, out);
  endFrame(out);
}

void Encoder::sendNotice(const NoticeView& notice, bool bell, ByteSink& out) {
  // A notice is laid out on the terminal itself, in its own colours.
  placement_ = {};
  beginFrame(out);
  out += "\x1b[0m";
  out += kEraseScreen;
  pen_ = {};
  cursor_ = {};
  for (const NoticeLine& line : notice.lines) text(line.x, line.y, line.text, out);
  if (bell) Encoder::bell(out);
  endFrame(out);
}

void Encoder::ringBell(ByteSink& out) {
  beginFrame(out);
  bell(out);
  endFrame(out);
}

std::size_t Encoder::moveCost(Position from, Position to) const {
  return cost([&](Encoder& trial, ByteSink& out) {
    trial.cursor_ = from;
    trial.moveTo(to, out);
  });
}

void Encoder::beginFrame(ByteSink& out) { out += "\x1b[?2026h"; }
void Encoder::endFrame(ByteSink& out) { out += "\x1b[?2026l"; }

void Encoder::clear(ByteSink& out) {
  // Reset first, so that no attribute of the last pen stays; with bce in the same SGR the
  // PC's black, which the erase then fills the whole terminal with.
  out += "\x1b[0";
  pen_ = {};
  if (caps_.backgroundErase) {
    out += ';';
    color(true, kBorderPen.bg, out);
    pen_ = kBorderPen;
  }
  out += 'm';
  out += kEraseScreen;
  cursor_ = {};
  if (!caps_.backgroundErase && placement_.bordered()) writeBorder(out);
}

Look Encoder::cleared() const {
  return {U' ', kUnknownColor, static_cast<std::int8_t>(caps_.backgroundErase ? 0 : kDefaultColor),
          false};
}

// Blanks in the PC's black on every cell of the terminal outside the screen: rows above and
// below it whole, and left and right of each of its rows.
void Encoder::writeBorder(ByteSink& out) {
  setPen(kBorderPen, out);
  const Placement& p = placement_;
  auto blanks = [&](int column, int row, int count) {
    if (count <= 0) return;
    cup({column, row}, out);
    for (int i = 0; i < count; ++i) out += ' ';
  };
  // A height not known: the screen's rows at least.
  for (int row = 1; row <= std::max(p.rows, p.top + p.screenRows); ++row) {
    if (row <= p.top || row > p.top + p.screenRows) {
      blanks(1, row, p.columns);
    } else {
      blanks(1, row, p.left);
      blanks(p.left + kColumns + 1, row, p.columns - p.left - kColumns);
    }
  }
  cursor_ = {};
}

void Encoder::moveTo(Position to, ByteSink& out) {
  if (to == cursor_) return;
  // The steps go by the terminal's own cells: CR to its first column, CHA and VPA to its own.
  const Position from = onTerminal(cursor_), there = onTerminal(to);
  Step across, down;
  if (cursor_.x != 0) {
    across = shortestStep(from.x, there.x, caps_.columnAddress, kAcross);
    down = shortestStep(from.y, there.y, caps_.rowAddress, kDown);
  }
  ByteSink cupBytes;
  cup(there, cupBytes);
  if (cursor_.x == 0 || across.bytes + down.bytes >= cupBytes.size()) {
    cup(there, out);
  } else {
    sendStep(across.kind, across.n, kAcross, out);
    sendStep(down.kind, down.n, kDown, out);
  }
  cursor_ = to;
}

void Encoder::setPen(const Pen& want, ByteSink& out) {
  if (want == pen_) return;
  out += "\x1b[";
  std::size_t first = out.size();
  auto separate = [&] {
    if (out.size() != first) out += ';';
  };
  if (want.fg == kDefaultColor || want.bg == kDefaultColor) {
    out += '0';  // the default colours have no code of their own in the safe subset
    pen_ = {};
  }
  if (want.fg != pen_.fg) {
    separate();
    color(false, want.fg, out);
  }
  if (want.bg != pen_.bg) {
    separate();
    color(true, want.bg, out);
  }
  if (want.blink != pen_.blink) {
    separate();
    out += want.blink ? "5" : "25";
  }
  out += 'm';
  pen_ = want;
}

void Encoder::color(bool background, int vgaIndex, ByteSink& out) const {
  switch (caps_.colorMode) {
    case ColorMode::kTrueColor: {
      Rgb c = vgaColor(vgaIndex);
      out += background ? "48;2;" : "38;2;";
      out.number(c.r);
      out += ';';
      out.number(c.g);
      out += ';';
      out.number(c.b);
      return;
    }
    case ColorMode::k256:
      out += background ? "48;5;" : "38;5;";
      out.number(nearest256(vgaIndex));
      return;
    case ColorMode::k16: {
      int ansi = ansi16(vgaIndex);
      int base = background ? (ansi < 8 ? 40 : 100) : (ansi < 8 ? 30 : 90);
      out.number(base + ansi % 8);
      return;
    }
  }
}

void Encoder::put(char32_t glyph, bool ltrOverride, ByteSink& out) {
  out.utf8(glyph);
  if (ltrOverride) out.utf8(U'\u202D');
  // Past column 80 the terminal waits to wrap (or, wider, stands at 81): a CUP comes next.
  cursor_ =
      cursor_.x != 0 && cursor_.x < kColumns ? Position{cursor_.x + 1, cursor_.y} : Position{};
}

void Encoder::eraseChars(int count, ByteSink& out) { csi(count, 'X', out); }

void Encoder::eraseLine(ByteSink& out) { out += capability("EL").form; }

void Encoder::eraseScreen(ByteSink& out) {
  out += kEraseScreen;
  cursor_ = {};
}

void Encoder::scroll(int top, int bottom, bool up, ByteSink& out) {
  // Setting and resetting the region leaves the cursor at home, which is not relied on.
  out += "\x1b[";
  out.number(top + placement_.top);
  out += ';';
  out.number(bottom + placement_.top);
  out += 'r';
  cursor_ = {};
  if (caps_.scrollUpDown) {
    csi(1, up ? 'S' : 'T', out);
  } else {
    moveTo({1, up ? bottom : top}, out);
    if (!up) {
      out += capability("RI").form;
    } else if (caps_.indexLineFeed) {
      out += capability("LF").form;
    } else {
      out += capability("IND").form;
    }
  }
  out += "\x1b[r";
  cursor_ = {};
}

void Encoder::cursorColor(int vgaIndex, ByteSink& out) const {
  static constexpr char kHex[] = "0123456789abcdef";
  Rgb c = vgaColor(vgaIndex);
  out += "\x1b]12;#";
  for (int v : {c.r, c.g, c.b}) {
    out += kHex[(v >> 4) & 0xF];
    out += kHex[v & 0xF];
  }
  out += '\a';
}

void Encoder::text(int x, int y, std::string_view line, ByteSink& out) {
  moveTo({x, y}, out);
  out += line;
  cursor_ = {};
}

}  // namespace pc
