#pragma once
// Turns video memory into terminal bytes: only what changed since the last paint, one
// synchronized-output frame per paint, built into the caller's string.
//
// Sequences emitted: CSI ? 2026 h / CSI ? 2026 l (frame), CSI row ; col H (CUP),
// CSI ... m (SGR: 0, 5, 25, 30-37, 90-97, 40-47, 38;5;n, 48;5;n, 38;2;r;g;b, 48;2;r;g;b),
// CSI 2 J (clear), BEL; moves CR, BS, CSI n G/C/D (CHA, CUF, CUB), CSI n d/A/B (VPA, CUU, CUD);
// CSI n X (ECH); CSI top ; bottom r, CSI S / CSI T, CSI r (a region scrolled one row).

#include <array>
#include <optional>
#include <string>

#include "pc/palette.hpp"
#include "pc/video.hpp"

namespace pc {

// Whether the terminal named by TERM (null: not set) fills erased cells with the current
// background colour (BCE). GNU screen does not, by default.
bool backgroundEraseFrom(const char* term);

class Painter {
 public:
  // Without backgroundErase every cell is written; with it runs of blanks are erased (ECH) and
  // rows that moved one row up or down scroll within a region, both relying on BCE.
  explicit Painter(ColorMode mode, bool backgroundErase = true);

  // Appends the bytes that bring a terminal showing the last painted frame to `video`, rows
  // 1..visibleRows (24 or 25) only. Appends nothing when no cell looks changed (a blank's
  // foreground does not show), nor the cursor, and no bell is pending. A change of visibleRows
  // repaints everything.
  void paint(const Video& video, int visibleRows, std::string& out);
  // Terminal contents unknown (start, after SIGCONT, after a resize): the next paint clears
  // and sends every cell.
  void invalidate();
  // Rings the terminal bell (BEL) once, inside the next paint.
  void bell();
  // The terminal is smaller than 80x24: appends a clear screen and a short notice that fits in
  // cols x rows, and invalidates. Appends nothing when that notice is already shown and no bell
  // is pending (a pending bell rings here).
  void paintNotice(int cols, int rows, std::string& out);

 private:
  // The terminal's current pen; -1 is the default colour (after SGR 0).
  struct Pen {
    int fg = -1;
    int bg = -1;
    bool blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  struct Position {
    int x = 0;  // 0: unknown (pending wrap after column 80, or after a clear)
    int y = 0;
    friend bool operator==(const Position&, const Position&) = default;
  };

  struct Scroll {
    int top, bottom;  // the region's rows
    bool up;          // its content moves up one row, else down one
    Cell blank;       // what fills the row that comes in
  };

  bool changed(const Video& video, int visibleRows, Position cursor) const;
  int rowDiff(const Video& video, int y, int shownRow) const;
  std::optional<Scroll> bestScroll(const Video& video, int rows) const;
  void scrollRegion(const Scroll& scroll, std::string& out);
  bool needs(const Video& video, int x, int y, bool full) const;
  void paintRow(const Video& video, int y, bool full, std::string& out);
  int erasePays(const Video& video, int x, int y, bool full) const;
  void eraseCells(int x, int y, int count, Cell blank, std::string& out);
  void rewriteUpTo(const Video& video, Position to, std::string& out);
  // Returns the cell as the terminal now shows it.
  Cell sendCell(int x, int y, Cell cell, std::uint8_t right, std::string& out);
  void moveTo(Position to, std::string& out);
  static std::string moveBytes(Position from, Position to);
  Pen penFor(Cell cell) const;
  Cell shownAs(Cell cell) const;
  void setPen(Pen want, std::string& out);
  void appendColor(bool background, int vgaIndex, std::string& out) const;

  Cell& shownAt(int x, int y) { return shown_[(y - 1) * kColumns + (x - 1)]; }
  Cell shownAt(int x, int y) const { return shown_[(y - 1) * kColumns + (x - 1)]; }
  const Cell* shownRowAt(int y) const { return &shown_[(y - 1) * kColumns]; }

  ColorMode mode_;
  bool backgroundErase_;
  std::array<Cell, kColumns * kRows> shown_{};  // what the terminal shows, when frameKnown_
  bool frameKnown_ = false;
  int shownRows_ = 0;
  Position shownCursor_;
  Position termCursor_;
  Pen pen_;
  bool bellPending_ = false;
  int noticeCols_ = 0;  // size of the notice on the terminal, 0 when none
  int noticeRows_ = 0;
};

}  // namespace pc
