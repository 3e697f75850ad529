/*
 * Walks the frames cell by cell in writing order and adds up the fewest bytes that could paint
 * them. Glyph and framing bytes depend on no choice, so lowerBound sums them itself. Moves and
 * colour changes do, so it hands each changed cell to Search::paint and each frame's final cursor
 * position to Search::place. Search carries the cursor, the background and one cost per possible
 * pen foreground from call to call, so the cells must come in the order they are written.
 */
#include "lower_bound.hpp"

#include <algorithm>
#include <limits>
#include <map>

namespace bench {

namespace {

constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
// Marks what cannot be reached. A quarter of the maximum leaves room to add real costs without
// wrapping round to a small number that would win a minimum.
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max() / 4;

// Where the cursor stands; x == kCols + 1: right after column 80, waiting to wrap.
struct Position {
  int x = 0, y = 0;
  bool known = false;
};

std::size_t digits(int n) {
  std::size_t d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

// ESC [ n F, with n left out when it is 1.
std::size_t csi(int n) { return 3 + (n == 1 ? 0 : digits(n)); }

std::size_t cup(int x, int y) {
  return 3 + (y == 1 ? 0 : digits(y)) + (x == 1 ? 0 : 1 + digits(x));
}

// From column 10 to 8, CHA and CUB take 4 bytes each, CR with CUF takes 5 and two BS take 2, so
// the answer is 2. A cursor waiting to wrap needs a real move even to its own column.
std::size_t horizontal(int from, int to, bool waitingToWrap) {
  if (from == to && !waitingToWrap) return 0;
  std::size_t best = csi(to);  // CHA
  if (to > from) best = std::min(best, csi(to - from));
  if (to < from) best = std::min({best, csi(from - to), static_cast<std::size_t>(from - to)});
  best = std::min(best, to == 1 ? std::size_t{1} : 1 + csi(to - 1));  // CR, CR CUF
  return best;
}

std::size_t vertical(int from, int to) {
  if (from == to) return 0;
  std::size_t best = csi(to);  // VPA
  std::size_t n = static_cast<std::size_t>(std::abs(to - from));
  if (to > from) return std::min({best, csi(to - from), n});  // CUD, LF
  return std::min({best, csi(from - to), 2 * n});             // CUU, RI
}

std::size_t escapeMove(Position from, int x, int y) {
  bool waiting = from.known && from.x > kCols;
  if (from.known && from.x == x && from.y == y) return 0;
  if (waiting && x == 1 && y == from.y + 1 && from.y < kRows) return 0;  // autowrap
  std::size_t absolute = std::min(cup(x, y), csi(y) + csi(x));
  if (!from.known) return absolute;
  // A cursor waiting to wrap still stands in column 80, so relative moves count from 80, not 81.
  // If that same cell is the target, a move is charged all the same, to end the wait.
  int fx = std::min(from.x, kCols);
  return std::min(absolute,
                  vertical(from.y, y) + horizontal(fx, x, waiting && y == from.y && x == fx));
}

bool showsPen(const FrameCell& c, std::uint32_t fg, std::uint32_t bg) {
  return c.bg == bg && (blank(c.glyph) || c.fg == fg);
}

// Writing the unchanged cells between again, when they already show the pen's colours.
std::size_t rewrite(Position from, int x, int y, const Frame& f, std::uint32_t fg,
                    std::uint32_t bg) {
  // Rewriting only works rightwards along one row. The cells passed over hold no change still to
  // be written, because lowerBound paints changed cells from left to right.
  if (!from.known || from.y != y || from.x > kCols || x <= from.x) return kNever;
  std::size_t bytes = 0;
  for (int col = from.x; col < x; ++col) {
    const FrameCell& c = f.at(col, y);
    if (!showsPen(c, fg, bg)) return kNever;
    bytes += utf8Length(c.glyph);
  }
  return bytes;
}

std::size_t colourPart(std::uint32_t c, Colours colours) {
  if (colours == Colours::kIndexed) return 5 + digits(static_cast<int>(c));
  return 7 + digits(c >> 16 & 0xFF) + digits(c >> 8 & 0xFF) + digits(c & 0xFF);
}

// Changing only the foreground to 255;0;0 takes 15 bytes: 12 for 38;2;255;0;0 and 3 for ESC [ and
// m. A background set along with it adds its part and one semicolon, 2 bytes less than a second
// sequence would.
std::size_t sgr(std::uint32_t fg, std::uint32_t bg, std::uint32_t toFg, std::uint32_t toBg,
                Colours colours) {
  std::size_t parts = 0, n = 0;
  if (toFg != fg) parts += colourPart(toFg, colours), ++n;
  if (toBg != bg) parts += colourPart(toBg, colours), ++n;
  return n == 0 ? 0 : 3 + parts + (n - 1);
}

struct Cost {
  std::size_t total = kNever;
  std::size_t colours = 0;
  std::size_t moves = 0;
};

// The dynamic programme's state: the cost so far for each foreground the pen may hold.
class Search {
 public:
  Search(const std::vector<Frame>& frames, Colours colours) : colours_(colours) {
    std::map<std::uint32_t, int> seen;
    fgs_.push_back(kUnknown);
    for (const Frame& f : frames)
      for (const FrameCell& c : f.cells)
        if (seen.emplace(c.fg, 0).second) fgs_.push_back(c.fg);
    // Before anything is written the pen can only be in the unknown state, at no cost; the other
    // states start out of reach.
    cost_.assign(fgs_.size(), Cost{});
    cost_[0].total = 0;
  }

  void paint(const Frame& f, int x, int y) {
    const FrameCell& cell = f.at(x, y);
    std::vector<Cost> next(fgs_.size());
    std::size_t escape = escapeMove(cursor_, x, y);
    for (std::size_t p = 0; p < fgs_.size(); ++p) {
      if (cost_[p].total >= kNever) continue;
      std::size_t move = std::min(escape, rewrite(cursor_, x, y, f, fgs_[p], bg_));
      for (std::size_t q = 0; q < fgs_.size(); ++q) {
        // A glyph forces the pen to its own foreground. A blank lets the pen stay as it is or take
        // any known foreground, but no step leads from a known one back to unknown.
        bool fits = blank(cell.glyph) ? (q == p || q != 0) : fgs_[q] == cell.fg;
        if (!fits) continue;
        std::size_t colour = sgr(fgs_[p], bg_, fgs_[q], cell.bg, colours_);
        std::size_t total = cost_[p].total + move + colour;
        if (total < next[q].total) {
          next[q] = {total, cost_[p].colours + colour, cost_[p].moves + move};
        }
      }
    }
    cost_ = std::move(next);
    bg_ = cell.bg;
    cursor_ = {x + 1, y, true};
  }

  void place(const Frame& f) {
    std::size_t escape = escapeMove(cursor_, f.cursorCol, f.cursorRow);
    for (std::size_t p = 0; p < fgs_.size(); ++p) {
      if (cost_[p].total >= kNever) continue;
      std::size_t move =
          std::min(escape, rewrite(cursor_, f.cursorCol, f.cursorRow, f, fgs_[p], bg_));
      cost_[p].total += move;
      cost_[p].moves += move;
    }
    cursor_ = {f.cursorCol, f.cursorRow, true};
  }

  // The colours and moves returned belong to the same path as the smallest total, so they add up
  // to it.
  Cost best() const {
    return *std::min_element(cost_.begin(), cost_.end(),
                             [](const Cost& a, const Cost& b) { return a.total < b.total; });
  }

 private:
  Colours colours_;
  std::vector<std::uint32_t> fgs_;  // [0]: unknown
  std::vector<Cost> cost_;
  std::uint32_t bg_ = kUnknown;
  Position cursor_;
};

}  // namespace

std::optional<LowerBound> lowerBound(const std::vector<Frame>& frames, Colours colours) {
  LowerBound lb;
  Search search(frames, colours);
  const Frame* before = nullptr;
  for (const Frame& f : frames) {
    lb.framing += kFrameBegin.size() + kFrameEnd.size() + static_cast<std::size_t>(f.bells);
    for (int y = 1; y <= kRows; ++y) {
      for (int x = 1; x <= kCols; ++x) {
        const FrameCell& c = f.at(x, y);
        // Tested before the comparison, so a blinking cell empties the result even where it did
        // not change.
        if (c.blink) return std::nullopt;
        if (before != nullptr && looksSame(before->at(x, y), c)) continue;
        search.paint(f, x, y);
        lb.glyphs += utf8Length(c.glyph);
        ++lb.changedCells;
      }
    }
    search.place(f);
    lb.upToFrame.push_back(search.best().total + lb.glyphs + lb.framing);
    before = &f;
  }
  Cost best = search.best();
  lb.colours = best.colours;
  lb.moves = best.moves;
  lb.total = lb.glyphs + lb.colours + lb.moves + lb.framing;
  return lb;
}

}  // namespace bench
