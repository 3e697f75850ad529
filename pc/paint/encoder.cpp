#include "pc/paint/encoder.hpp"

#include <charconv>
#include <string_view>

#include "pc/paint/utf8.hpp"
#include "pc/terminal/capability_table.hpp"

namespace pc {

namespace {

constexpr std::size_t kNever = 1000;  // the cost of a move the terminal cannot make

void appendNumber(int n, std::string& out) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

std::size_t digits(int n) {
  std::size_t count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

// CSI n <final>, n left out when it is 1.
void appendCsi(int n, char final, std::string& out) {
  out += "\x1b[";
  if (n != 1) appendNumber(n, out);
  out += final;
}
std::size_t csiCost(int n) { return 3 + (n != 1 ? digits(n) : 0); }

void appendCup(Position to, std::string& out) {
  out += "\x1b[";
  if (to.y != 1 || to.x != 1) appendNumber(to.y, out);
  if (to.x != 1) {
    out += ';';
    appendNumber(to.x, out);
  }
  out += 'H';
}
std::size_t cupCost(Position to) {
  return 3 + (to.y != 1 || to.x != 1 ? digits(to.y) : 0) + (to.x != 1 ? 1 + digits(to.x) : 0);
}

// One axis of a move: which sequence and its count.
struct Step {
  enum Kind { kNone, kCr, kBackspace, kAbsolute, kForward, kBack } kind = kNone;
  int n = 0;
  std::size_t cost = 0;
};

Step horizontalStep(int from, int to, bool hpa) {
  if (from == to) return {};
  Step best{Step::kAbsolute, to, hpa ? csiCost(to) : kNever};
  if (to == 1) best = {Step::kCr, 1, 1};
  auto consider = [&best](Step s) {
    if (s.cost < best.cost) best = s;
  };
  if (to > from) {
    consider({Step::kForward, to - from, csiCost(to - from)});
  } else {
    consider({Step::kBack, from - to, csiCost(from - to)});
    if (from - to <= 2)
      consider({Step::kBackspace, from - to, static_cast<std::size_t>(from - to)});
  }
  return best;
}

Step verticalStep(int from, int to, bool vpa) {
  if (from == to) return {};
  Step best{Step::kAbsolute, to, vpa ? csiCost(to) : kNever};
  Step relative{to > from ? Step::kForward : Step::kBack, std::abs(to - from),
                csiCost(std::abs(to - from))};
  return relative.cost < best.cost ? relative : best;
}

void appendStep(const Step& s, char absolute, char forward, char back, std::string& out) {
  switch (s.kind) {
    case Step::kNone:
      return;
    case Step::kCr:
      out += '\r';
      return;
    case Step::kBackspace:
      out.append(static_cast<std::size_t>(s.n), '\b');
      return;
    case Step::kAbsolute:
      return appendCsi(s.n, absolute, out);
    case Step::kForward:
      return appendCsi(s.n, forward, out);
    case Step::kBack:
      return appendCsi(s.n, back, out);
  }
}

}  // namespace

bool Encoder::canScroll() const {
  bool byIndex = caps_.reverseIndex && (caps_.indexLineFeed || caps_.indexEscD);
  return caps_.scrollRegion && (caps_.scrollUpDown || byIndex);
}

void Encoder::beginFrame(std::string& out) { out += "\x1b[?2026h"; }
void Encoder::endFrame(std::string& out) { out += "\x1b[?2026l"; }

void Encoder::clear(std::string& out) {
  // Reset first so that the clear fills the terminal in its default colours.
  out += "\x1b[0m\x1b[2J";
  pen_ = {};
  cursor_ = {};
}

std::size_t Encoder::moveCost(Position from, Position to) const {
  if (from == to) return 0;
  std::size_t cup = cupCost(to);
  if (from.x == 0) return cup;
  std::size_t along = horizontalStep(from.x, to.x, caps_.columnAddress).cost +
                      verticalStep(from.y, to.y, caps_.rowAddress).cost;
  return along < cup ? along : cup;
}

void Encoder::moveTo(Position to, std::string& out) {
  if (to == cursor_) return;
  Step h, v;
  if (cursor_.x != 0) {
    h = horizontalStep(cursor_.x, to.x, caps_.columnAddress);
    v = verticalStep(cursor_.y, to.y, caps_.rowAddress);
  }
  if (cursor_.x == 0 || h.cost + v.cost >= cupCost(to)) {
    appendCup(to, out);
  } else {
    appendStep(h, 'G', 'C', 'D', out);
    appendStep(v, 'd', 'B', 'A', out);
  }
  cursor_ = to;
}

void Encoder::setPen(const Pen& want, std::string& out) {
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
    appendColor(false, want.fg, out);
  }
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

void Encoder::appendColor(bool background, int vgaIndex, std::string& out) const {
  switch (caps_.colorMode) {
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

void Encoder::put(char32_t glyph, std::string& out) {
  appendUtf8(glyph, out);
  // Past column 80 the terminal waits to wrap (or, wider, stands at 81): a CUP comes next.
  cursor_ =
      cursor_.x != 0 && cursor_.x < kColumns ? Position{cursor_.x + 1, cursor_.y} : Position{};
}

void Encoder::cursorColor(int vgaIndex, std::string& out) const {
  static constexpr char kHex[] = "0123456789abcdef";
  Rgb c = vgaColor(vgaIndex);
  out += "\x1b]12;#";
  for (int v : {c.r, c.g, c.b}) {
    out += kHex[(v >> 4) & 0xF];
    out += kHex[v & 0xF];
  }
  out += '\a';
}

void Encoder::eraseChars(int count, std::string& out) { appendCsi(count, 'X', out); }

void Encoder::eraseLine(std::string& out) { out += capability("EL").form; }
std::size_t Encoder::eraseLineCost() { return capability("EL").form.size(); }
std::size_t Encoder::eraseCharsCost(int count) { return csiCost(count); }

void Encoder::scroll(int top, int bottom, bool up, std::string& out) {
  // Setting and resetting the region leaves the cursor at home, which is not relied on.
  out += "\x1b[";
  appendNumber(top, out);
  out += ';';
  appendNumber(bottom, out);
  out += 'r';
  if (caps_.scrollUpDown) {
    out += up ? "\x1b[S" : "\x1b[T";
  } else {
    appendCup({1, up ? bottom : top}, out);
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

std::size_t Encoder::scrollCost(int top, int bottom, bool up) const {
  std::size_t region = 4 + digits(top) + digits(bottom) + 3;  // set, then reset
  if (caps_.scrollUpDown) return region + 3;
  std::string_view index = !up                   ? capability("RI").form
                           : caps_.indexLineFeed ? capability("LF").form
                                                 : capability("IND").form;
  return region + cupCost({1, up ? bottom : top}) + index.size();
}

void Encoder::text(int x, int y, const std::string& line, std::string& out) {
  appendCup({x, y}, out);
  out += line;
  cursor_ = {};
}

}  // namespace pc
