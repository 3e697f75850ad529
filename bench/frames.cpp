/*
 * Cuts a paint stream at its end markers and turns each piece into a picture of the screen. One
 * emulator takes the pieces in order and keeps its state between them, so a frame holds the whole
 * screen, not just the cells its bytes touched. The resulting lists can be compared frame by
 * frame, whichever painter sent the bytes. Counting the bytes inside frames needs no emulator,
 * only the markers.
 */
#include "frames.hpp"

#include <cstdio>
#include <cstdlib>

#include "support/vterm_screen.hpp"

namespace bench {

namespace {

std::uint32_t packed(testsupport::Rgb c) {
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 |
         static_cast<std::uint32_t>(c.b);
}

std::uint32_t indexOr(int index, testsupport::Rgb rgb) {
  // A cell in RGB colours in an indexed stream keeps a value no index has.
  if (index == -2) return kDefaultIndex;
  // Index 7 stays 7, while RGB 0x123456 becomes 0x1123456, above every 24-bit value.
  return index >= 0 ? static_cast<std::uint32_t>(index) : 0x1000000 | packed(rgb);
}

// Leaves bells and bytes at 0; framesOf fills them in, as they depend on the piece and not on the
// screen.
Frame snapshot(const testsupport::VtermScreen& s, Colours colours) {
  Frame f;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      FrameCell& c = f.cells[(row - 1) * kCols + (col - 1)];
      c.glyph = s.glyph(col, row);
      c.blink = s.blink(col, row);
      if (colours == Colours::kDirect) {
        c.fg = packed(s.fg(col, row));
        c.bg = packed(s.bg(col, row));
      } else {
        c.fg = indexOr(s.fgIndex(col, row), s.fg(col, row));
        c.bg = indexOr(s.bgIndex(col, row), s.bg(col, row));
      }
    }
  }
  f.cursorCol = s.cursorCol();
  f.cursorRow = s.cursorRow();
  return f;
}

}  // namespace

std::vector<Frame> framesOf(std::string_view stream, Colours colours) {
  testsupport::VtermScreen screen(kRows, kCols);
  std::vector<Frame> frames;
  std::size_t from = 0;
  while (from < stream.size()) {
    std::size_t end = stream.find(kFrameEnd, from);
    // Bytes after the last end marker, such as the exit sequence, are never fed and make no frame.
    if (end == std::string_view::npos) break;
    end += kFrameEnd.size();
    std::string_view piece = stream.substr(from, end - from);
    // The emulator's count runs on over the whole stream, so a frame's bells are the difference
    // across its piece, including those rung just before its begin marker.
    int bells = screen.bells();
    screen.feed(piece);
    frames.push_back(snapshot(screen, colours));
    frames.back().bells = screen.bells() - bells;
    // The piece may start with bytes sent between frames: with 10 of them in a piece of 100, the
    // frame is 90 long. Without a begin marker the whole piece counts.
    std::size_t begin = piece.rfind(kFrameBegin);
    frames.back().bytes = begin == std::string_view::npos ? piece.size() : piece.size() - begin;
    from = end;
  }
  return frames;
}

// An empty frame counts 16, its two markers of 8 bytes each; a frame with no end marker counts
// nothing.
std::size_t frameBytes(std::string_view stream) {
  std::size_t total = 0;
  for (std::size_t at = stream.find(kFrameBegin); at != std::string_view::npos;
       at = stream.find(kFrameBegin, at)) {
    std::size_t end = stream.find(kFrameEnd, at);
    if (end == std::string_view::npos) break;
    total += end + kFrameEnd.size() - at;
    at = end;
  }
  return total;
}

int mismatches(const std::vector<Frame>& want, const std::vector<Frame>& got) {
  // The sizes are cast before subtracting, as an unsigned 3 - 5 would wrap; here it gives 2 bad
  // frames. The loop then compares the frames both lists have, bells included.
  int bad = std::abs(static_cast<int>(want.size()) - static_cast<int>(got.size()));
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
    bool same = want[i].cursorCol == got[i].cursorCol && want[i].cursorRow == got[i].cursorRow &&
                want[i].bells == got[i].bells;
    for (std::size_t c = 0; same && c < want[i].cells.size(); ++c) {
      same = looksSame(want[i].cells[c], got[i].cells[c]);
    }
    if (!same) {
      ++bad;
      if (std::getenv("VARMOTIS_BENCH_VERBOSE")) {
        std::fprintf(stderr, "frame %zu differs: cursor %d,%d vs %d,%d bells %d vs %d\n", i + 1,
                     want[i].cursorCol, want[i].cursorRow, got[i].cursorCol, got[i].cursorRow,
                     want[i].bells, got[i].bells);
        // Lists the first differing cell alone; when just the cursor or the bells differ, no cell
        // is printed.
        for (std::size_t c = 0; c < want[i].cells.size(); ++c) {
          const FrameCell &a = want[i].cells[c], &b = got[i].cells[c];
          if (looksSame(a, b)) continue;
          std::fprintf(stderr, "  cell %zu,%zu: U+%04X %06X/%06X%s vs U+%04X %06X/%06X%s\n",
                       c % kCols + 1, c / kCols + 1, unsigned(a.glyph), a.fg, a.bg,
                       a.blink ? " blink" : "", unsigned(b.glyph), b.fg, b.bg,
                       b.blink ? " blink" : "");
          break;
        }
      }
    }
  }
  return bad;
}

std::size_t utf8Length(char32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

}  // namespace bench
