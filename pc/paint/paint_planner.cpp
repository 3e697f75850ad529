#include "pc/paint/paint_planner.hpp"

namespace pc {

ScrollCost scrollCost(const Encoder& encoder, int columns) {
  // The row a scroll brings in takes the pen's background only with bce, and on a terminal
  // wider than 80 its columns past 80 take it too: only with bce on 80 columns is it filled in
  // the colour it wants, else it comes in in the default colours and is written.
  int bytes =
      static_cast<int>(encoder.scrollCost(1, kRows, true)) + kScrollPenBytes + kScrollMoveBytes;
  return {bytes, encoder.caps().backgroundErase && columns == kColumns};
}

Erase planErase(const Frame& want, const FrameDiff& diff, Position at, Position cursor,
                const Encoder& encoder, int columns) {
  const TerminalCaps& caps = encoder.caps();
  const int y = at.y;
  const Look& first = want.at(at.x, y);
  auto joins = [&](int x) {
    const Look& look = want.at(x, y);
    return erasable(look) && look.bg == first.bg && cursor != Position{x, y};
  };
  if (!caps.backgroundErase || !joins(at.x)) return {};
  int last = at.x;  // the last changed cell in the run of blanks from `at`
  int end = at.x;
  for (; end <= kColumns && joins(end); ++end) {
    if (diff.changed(end, y)) last = end;
  }
  bool atEdge = columns == kColumns;
  Erase best;
  // Writing them: each an ASCII space, one byte.
  std::size_t bestCost = static_cast<std::size_t>(last - at.x + 1);
  // ECH stops short of the terminal's right edge; the cell there is written.
  int echLast = atEdge && last == kColumns ? kColumns - 1 : last;
  if (caps.eraseChars && echLast >= at.x) {
    int count = echLast - at.x + 1;
    int next = diff.nextChange(echLast + 1, y);  // where the cursor is wanted next on this row
    std::size_t cost = Encoder::eraseCharsCost(count);
    if (next <= kColumns) {
      // The erase leaves the cursor at `at`; writing would have left it after `echLast`.
      cost += encoder.moveCost(at, {next, y});
      std::size_t writtenMove = encoder.moveCost({echLast + 1, y}, {next, y});
      cost = cost > writtenMove ? cost - writtenMove : 0;
    }
    if (cost < bestCost) best = {count, false}, bestCost = cost;
  }
  if (caps.eraseLine && atEdge && end > kColumns && Encoder::eraseLineCost() < bestCost) {
    best = {kColumns - at.x + 1, true};
  }
  return best;
}

bool rewritePays(std::size_t bytes, Position to, const Encoder& encoder) {
  return bytes < encoder.moveCost(encoder.cursor(), to);
}

}  // namespace pc
