#include "pc/paint/paint_planner.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace pc {

namespace {

// The pen a cell of `look` is written in when the terminal's is `pen`. A blank's foreground
// does not show, so any VGA one will do and the pen's stays; the terminal's default is none of
// them. Under the resting cursor it shows in many terminals.
Pen penFor(const Look& look, bool underCursor, const Pen& pen) {
  Pen want{look.fg, look.bg, look.blink};
  if (isBlank(look.glyph) && !underCursor && pen.fg >= 0) want.fg = pen.fg;
  return want;
}

// The look of a blank that an erase of row y should leave: in the background most of its
// erasable cells have.
Look eraseBlankFor(const Frame& want, int y) {
  std::array<int, 8> spaces{};
  for (int x = 1; x <= kColumns; ++x) {
    const Look& look = want.at(x, y);
    if (erasable(look) && look.bg >= 0 && look.bg < 8) ++spaces[look.bg];
  }
  auto most = std::max_element(spaces.begin(), spaces.end());
  std::int8_t bg = *most > 0 ? static_cast<std::int8_t>(most - spaces.begin()) : want.at(1, y).bg;
  return Look{U' ', kUnknownColor, bg, false};
}

// The row a scroll brings in, as the terminal shows it: blanks in the pen's background, or in
// the default colours.
Look comingIn(const Scroll& scroll) {
  if (scroll.pen.bg == kDefaultColor) return Look{U' ', kDefaultColor, kDefaultColor, false};
  return Look{U' ', kUnknownColor, static_cast<std::int8_t>(scroll.pen.bg), false};
}

// The pen of an erase of the whole screen that shows every visible cell but the resting
// cursor's, when they are all blanks in one background; `encoder` as the frame opens.
std::optional<Pen> screenErase(const Frame& want, const FrameDiff& diff, const Surface& surface,
                               const Encoder& encoder) {
  if (!encoder.caps().backgroundErase || surface.columns != kColumns ||
      surface.rows != diff.rows()) {
    return std::nullopt;
  }
  Position cursor = diff.cursor();
  const Look& blank = want.at(cursor.x == 1 ? 2 : 1, 1);
  for (int y = 1; y <= diff.rows(); ++y) {
    for (int x = 1; x <= kColumns; ++x) {
      const Look& look = want.at(x, y);
      if (cursor == Position{x, y}) continue;
      if (!erasable(look) || look.bg != blank.bg) return std::nullopt;
    }
  }
  return penFor(blank, false, encoder.pen());
}

// Row y of `want` against the rows of `shown`, for a scroll of rows 1..rows.
struct RowAgainstShown {
  int changed = 0;         // cells that the same row does not show
  bool fromBelow = false;  // the row below shows it: it moved up
  bool fromAbove = false;  // the row above shows it: it moved down
  Pen pen;                 // the pen a scroll that brings it in is sent in
  int inChanged = 0;       // cells that the blank row it comes in as does not show
};

RowAgainstShown rowAgainst(const Frame& want, int y, const Frame& shown, int rows,
                           const Encoder& encoder, bool filledInPen) {
  // Whatever the terminal fills with, the default pen gives the default colours.
  Look in = filledInPen ? eraseBlankFor(want, y) : Look{U' ', kDefaultColor, kDefaultColor};
  return {rowChanges(want, y, shown, y), y < rows && rowChanges(want, y, shown, y + 1) == 0,
          y > 1 && rowChanges(want, y, shown, y - 1) == 0,
          filledInPen ? Pen{encoder.pen().fg, in.bg, false} : Pen{}, rowChanges(want, y, in)};
}

// What erasing the cells from `at` to column `last` by ECH costs beyond writing them would: the
// erase, and the move to the row's next change from `at`, where ECH leaves the cursor, rather
// than from after `last`, where writing would have.
std::size_t eraseCharsCost(Position at, int last, const FrameDiff& diff, const Encoder& encoder) {
  std::size_t cost =
      encoder.cost([&](Encoder& trial, ByteSink& out) { trial.eraseChars(last - at.x + 1, out); });
  int next = diff.nextChange(last + 1, at.y);  // where the cursor is wanted next on this row
  if (next > kColumns) return cost;
  cost += encoder.moveCost(at, {next, at.y});
  std::size_t writtenMove = encoder.moveCost({last + 1, at.y}, {next, at.y});
  return cost > writtenMove ? cost - writtenMove : 0;
}

// One way of showing the frame: its plan, what the terminal shows after it, its bytes.
struct Way {
  PaintPlan plan;
  Frame shown;
  std::size_t bytes = 0;
};

// Plans the cells of a way whose opening is set, on a copy of the encoder sending into a
// counting sink, noting in `way.shown` what each step leaves.
class CellPlanner {
 public:
  CellPlanner(const Frame& want, const Surface& surface, const Encoder& encoder, Way& way)
      : want_(want), surface_(surface), encoder_(encoder), way_(way) {}

  // The changed cells row by row; with `byPen`, those of one pen after another (a box's cells,
  // then its shadow's), each pen once, where switching pens at every row costs more.
  void plan(const FrameDiff& diff, bool byPen = false);
  std::size_t bytes() const { return count_.size(); }

 private:
  template <class InPass>
  void planPass(const FrameDiff& diff, InPass inPass);
  void erase(Position at, const Erase& erase);
  void write(Position at);
  bool rewritePays(Position to) const;
  void add(const CellStep& step);

  const Frame& want_;
  const Surface& surface_;
  Encoder encoder_;
  ByteSink count_;
  Way& way_;
  Position cursor_;  // where the cursor rests after the paint
};

// Which pass of a plan by pen each changed cell goes in: the first pen, in the order the cells
// come, that shows it (a blank shows no foreground).
std::array<std::array<std::uint8_t, kColumns>, kRows> passesByPen(const Frame& want,
                                                                  const FrameDiff& diff,
                                                                  int& passes) {
  std::array<std::array<std::uint8_t, kColumns>, kRows> pass{};
  std::vector<Look> pens;
  for (int y = 1; y <= diff.rows(); ++y) {
    for (int x = diff.nextChange(1, y); x <= kColumns; x = diff.nextChange(x + 1, y)) {
      const Look& look = want.at(x, y);
      std::size_t k = 0;
      while (k < pens.size() &&
             !looksSame(Look{look.glyph, pens[k].fg, pens[k].bg, pens[k].blink, look.ltrOverride},
                        look, diff.cursor() == Position{x, y})) {
        ++k;
      }
      if (k == pens.size()) pens.push_back(look);
      pass[y - 1][x - 1] = static_cast<std::uint8_t>(std::min<std::size_t>(k, 255));
    }
  }
  passes = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(pens.size(), 1), 256));
  return pass;
}

void CellPlanner::plan(const FrameDiff& diff, bool byPen) {
  cursor_ = diff.cursor();
  encoder_.open(way_.plan, count_);
  int passes = 1;
  std::array<std::array<std::uint8_t, kColumns>, kRows> passOf{};
  if (byPen) passOf = passesByPen(want_, diff, passes);
  for (int pass = 0; pass < passes; ++pass) {
    planPass(diff, [&](int x, int y) { return !byPen || passOf[y - 1][x - 1] == pass; });
  }
  encoder_.close(way_.plan, count_);
}

template <class InPass>
void CellPlanner::planPass(const FrameDiff& diff, InPass inPass) {
  for (int y = 1; y <= diff.rows(); ++y) {
    for (int x = diff.nextChange(1, y); x <= kColumns; x = diff.nextChange(x, y)) {
      if (!inPass(x, y)) {
        ++x;
        continue;
      }
      Erase run = planErase(want_, diff, {x, y}, cursor_, encoder_, surface_.columns);
      // A cell that carried the override is written again, so that nothing of it stays.
      for (int i = 0; i < run.count; ++i) {
        if (!way_.shown.at(x + i, y).ltrOverride) continue;
        run = encoder_.caps().eraseChars && i > 0 ? Erase{i, false} : Erase{};
        break;
      }
      if (run.count > 0) {
        erase({x, y}, run);
        x += run.count;
        continue;
      }
      if (rewritePays({x, y})) {
        for (int from = encoder_.cursor().x; from < x; ++from) write({from, y});
      }
      write({x, y});
      ++x;
    }
  }
}

// Background colour erase: the terminal fills erased cells with the pen's background.
void CellPlanner::erase(Position at, const Erase& erase) {
  auto kind = erase.toLineEnd ? CellStep::Kind::kEraseLine : CellStep::Kind::kEraseChars;
  Pen pen = penFor(want_.at(at.x, at.y), false, encoder_.pen());
  add({kind, at, pen, U' ', false, erase.count});
}

void CellPlanner::write(Position at) {
  const Look& look = want_.at(at.x, at.y);
  Pen pen = penFor(look, at == cursor_, encoder_.pen());
  add({CellStep::Kind::kWrite, at, pen, look.glyph, look.ltrOverride, 1});
}

// Unchanged cells between the cursor and `to` on its row are written again when that is shorter
// than a move and needs no change of pen.
bool CellPlanner::rewritePays(Position to) const {
  Position from = encoder_.cursor();
  if (from.y != to.y || from.x == 0 || from.x >= to.x) return false;
  for (int x = from.x; x < to.x; ++x) {
    if (!(penFor(want_.at(x, to.y), cursor_ == Position{x, to.y}, encoder_.pen()) ==
          encoder_.pen())) {
      return false;
    }
  }
  std::size_t bytes = encoder_.cost([&](Encoder& trial, ByteSink& out) {
    for (int x = from.x; x < to.x; ++x) {
      const Look& look = want_.at(x, to.y);
      trial.send({CellStep::Kind::kWrite, {x, to.y}, trial.pen(), look.glyph, look.ltrOverride},
                 out);
    }
  });
  return bytes < encoder_.moveCost(from, to);
}

void CellPlanner::add(const CellStep& step) {
  encoder_.send(step, count_);
  way_.plan.cells.push_back(step);
  const Pen& pen = step.pen;
  if (step.kind == CellStep::Kind::kWrite) {
    way_.shown.at(step.at.x, step.at.y) =
        Look{step.glyph, static_cast<std::int8_t>(pen.fg), static_cast<std::int8_t>(pen.bg),
             pen.blink, step.ltrOverride};
    return;
  }
  // Some terminals keep the pen's foreground in erased cells, some their own.
  Look erased{U' ', kUnknownColor, static_cast<std::int8_t>(pen.bg), false};
  for (int i = 0; i < step.count; ++i) way_.shown.at(step.at.x + i, step.at.y) = erased;
}

// The way whose opening `way.plan` holds, planned through to its end from what `way.shown`
// holds: what the clear, the scroll or the erase leave, then the cells that still look changed.
void planWay(Way& way, const Frame& want, const FrameDiff& diff, const Surface& surface,
             const Encoder& encoder) {
  const PaintPlan& opening = way.plan;
  // After a clear, every cell shows what the clear leaves: cells held back go out later.
  if (opening.clear) way.shown.cells.fill(encoder.cleared());
  bool moved = opening.clear || opening.scroll || opening.eraseScreen;
  if (opening.scroll) applyScroll(*opening.scroll, way.shown);
  if (opening.eraseScreen) {
    Look erased{U' ', kUnknownColor, static_cast<std::int8_t>(opening.eraseScreen->bg), false};
    for (int y = 1; y <= diff.rows(); ++y) {
      for (int x = 1; x <= kColumns; ++x) way.shown.at(x, y) = erased;
    }
  }
  const FrameDiff& cellsDiff =
      moved ? FrameDiff(want, way.shown, diff.rows(), diff.cursor(), diff.left()) : diff;
  Way byPen{way.plan, way.shown};  // as the cells find the terminal
  CellPlanner cells(want, surface, encoder, way);
  cells.plan(cellsDiff);
  way.bytes = cells.bytes();
  // The same cells pen by pen, where that is shorter.
  CellPlanner pens(want, surface, encoder, byPen);
  pens.plan(cellsDiff, true);
  if (pens.bytes() < way.bytes) {
    byPen.bytes = pens.bytes();
    way = std::move(byPen);
  }
}

}  // namespace

void planCells(PaintPlan& plan, const Frame& want, const FrameDiff& diff, const Surface& surface,
               const Encoder& encoder, Frame& shown) {
  Way best{plan, shown};
  planWay(best, want, diff, surface, encoder);
  // The encoder as the frame opens, before any scroll or erase: their pens are chosen from it.
  Encoder opened = encoder;
  ByteSink none;
  opened.open(plan, none);
  auto consider = [&](const PaintPlan& other) {
    Way way{other, shown};
    planWay(way, want, diff, surface, encoder);
    if (way.bytes < best.bytes) best = std::move(way);
  };
  // A row scrolled in a wider terminal brings in its border in the pen's colours.
  if (!plan.clear && encoder.canScroll() && surface.columns == kColumns) {
    bool filledInPen = encoder.caps().backgroundErase && surface.columns == kColumns;
    if (auto scroll = bestScroll(want, shown, diff.rows(), opened, filledInPen)) {
      PaintPlan scrolled = plan;
      scrolled.scroll = scroll;
      consider(scrolled);
    }
  }
  if (auto pen = screenErase(want, diff, surface, opened)) {
    PaintPlan erased = plan;
    erased.eraseScreen = pen;
    consider(erased);
  }
  plan = std::move(best.plan);
  shown = best.shown;
}

std::optional<Scroll> bestScroll(const Frame& want, const Frame& shown, int rows,
                                 const Encoder& encoder, bool filledInPen) {
  std::array<RowAgainstShown, kRows + 2> row{};
  for (int y = 1; y <= rows; ++y) row[y] = rowAgainst(want, y, shown, rows, encoder, filledInPen);
  std::optional<Scroll> best;
  int bestGain = 0;  // in bytes
  for (bool up : {true, false}) {
    for (int top = up ? 2 : 1; top < rows; ++top) {
      int changed = row[top].changed;
      for (int bottom = top + 1; bottom <= rows; ++bottom) {
        if (up ? !row[bottom - 1].fromBelow : !row[bottom].fromAbove) break;
        changed += row[bottom].changed;
        const RowAgainstShown& entering = row[up ? bottom : top];
        Scroll scroll{top, bottom, up, entering.pen};
        std::size_t cost = encoder.cost([&](Encoder& trial, ByteSink& out) {
          trial.setPen(scroll.pen, out);
          trial.scroll(top, bottom, up, out);
        });
        int gain = changed - entering.inChanged - static_cast<int>(cost);
        if (gain > bestGain ||
            (gain == bestGain && best && bottom - top < best->bottom - best->top)) {
          bestGain = gain;
          best = scroll;
        }
      }
    }
  }
  return best;
}

void applyScroll(const Scroll& scroll, Frame& shown) {
  auto row = [&shown](int y) { return shown.cells.begin() + cellIndex(1, y); };
  if (scroll.up) {
    std::copy(row(scroll.top + 1), row(scroll.bottom + 1), row(scroll.top));
  } else {
    std::copy_backward(row(scroll.top), row(scroll.bottom), row(scroll.bottom + 1));
  }
  int in = scroll.up ? scroll.bottom : scroll.top;
  std::fill(row(in), row(in + 1), comingIn(scroll));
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
  // Writing them: the glyph of each, the pen and the cursor already where the erase has them.
  std::size_t bestCost = encoder.cost([&](Encoder& trial, ByteSink& out) {
    for (int x = at.x; x <= last; ++x) trial.put(want.at(x, y).glyph, false, out);
  });
  // ECH stops short of the terminal's right edge; the cell there is written.
  int echLast = atEdge && last == kColumns ? kColumns - 1 : last;
  if (caps.eraseChars && echLast >= at.x) {
    std::size_t cost = eraseCharsCost(at, echLast, diff, encoder);
    if (cost < bestCost) best = {echLast - at.x + 1, false}, bestCost = cost;
  }
  std::size_t elCost = encoder.cost([](Encoder& trial, ByteSink& out) { trial.eraseLine(out); });
  if (caps.eraseLine && atEdge && end > kColumns && elCost < bestCost) {
    best = {kColumns - at.x + 1, true};
  }
  return best;
}

}  // namespace pc
