#pragma once
// How to say it: the bytes that make a terminal with the given capabilities show a paint as
// planned, and the one place that knows what they cost. Every sequence is written by one
// function into a ByteSink, which appends the bytes or only counts them; a cost is what a
// counting sink holds after the function ran on a copy of the encoder. It keeps the
// terminal's pen and cursor as its bytes leave them.
//
// Sequences: CSI ? 2026 h / l (frame), CSI row ; col H (CUP), CR, BS, CSI n C/D/A/B (CUF, CUB,
// CUU, CUD), CSI n G / CSI n d (CHA, VPA), CSI ... m (SGR: 0, 5, 25, 30-37, 90-97, 40-47,
// 38;5;n, 48;5;n, 38;2;r;g;b, 48;2;r;g;b), CSI 0 m CSI 2 J (clear), CSI 2 J (ED), BEL; and of
// the capability table (capability_table.hpp) ECH, EL, DECSTBM ... CSI r with SU and SD or
// CUP and LF or IND, and RI; OSC 12.

#include <cstddef>
#include <string_view>

#include "pc/display/frame.hpp"
#include "pc/display/notice_view.hpp"
#include "pc/paint/byte_sink.hpp"
#include "pc/paint/paint_plan.hpp"
#include "pc/terminal/terminal_caps.hpp"

namespace pc {

// Where the screen stands in the terminal, which may be larger: its top-left cell `left`
// columns right of the terminal's first and `top` rows down, in a terminal of `columns` x
// `rows` (0: unknown), showing `screenRows` of its rows. What lies around it is the border, in
// the PC's black, as a monitor's.
struct Placement {
  int left = 0;
  int top = 0;
  int columns = kColumns;
  int rows = 0;
  int screenRows = kRows;
  // In the middle, rounded left and up.
  static Placement centred(int columns, int rows, int screenRows) {
    return {(columns - kColumns) / 2, rows > screenRows ? (rows - screenRows) / 2 : 0, columns,
            rows, screenRows};
  }
  bool bordered() const { return columns > kColumns || rows > screenRows; }
  friend bool operator==(const Placement&, const Placement&) = default;
};

class Encoder {
 public:
  explicit Encoder(const TerminalCaps& caps) : caps_(caps) {}

  const TerminalCaps& caps() const { return caps_; }
  const Pen& pen() const { return pen_; }
  Position cursor() const { return cursor_; }
  // Every position sent from now on is the screen's, moved to where it stands.
  void place(const Placement& placement) { placement_ = placement; }
  const Placement& placement() const { return placement_; }
  // What a cell of the screen shows after clear(): a blank in the PC's black where the
  // terminal erases in the pen's colour, else in the terminal's own colours.
  Look cleared() const;
  // Whether rows can scroll within a region: by SU and SD, or by IND and RI.
  bool canScroll() const;

  // A paint as planned, in one frame: open, its cells, close.
  void send(const PaintPlan& plan, ByteSink& out);
  // The frame begun and what comes before the cells: the clear, the scroll, ED.
  void open(const PaintPlan& plan, ByteSink& out);
  void send(const CellStep& step, ByteSink& out);
  // What comes after the cells: the bell, the cursor's colour and place; the frame ended.
  void close(const PaintPlan& plan, ByteSink& out);
  // A frame that clears the terminal and shows `notice`, ringing the bell first if `bell`.
  void sendNotice(const NoticeView& notice, bool bell, ByteSink& out);
  // A frame that rings the bell and shows nothing else.
  static void ringBell(ByteSink& out);

  // What `send(encoder, sink)` writes, run on a copy of this encoder: the price of sequences
  // sent from where the terminal is now.
  template <class Send>
  std::size_t cost(Send&& send) const {
    Encoder trial = *this;
    ByteSink count;
    send(trial, count);
    return count.size();
  }
  // What a move costs from `from` (x 0: unknown) to `to`.
  std::size_t moveCost(Position from, Position to) const;

  // The sequences, each once.
  static void beginFrame(ByteSink& out);
  static void endFrame(ByteSink& out);
  // The terminal cleared, the screen's place and its border in the PC's black (with bce the
  // whole terminal; else the border written after a clear in the default colours); the pen
  // as that leaves it, cursor unknown.
  void clear(ByteSink& out);
  // The shortest of CUP and, from a known position, a move along each axis (CR, BS, CHA, CUF,
  // CUB; VPA, CUU, CUD) that the terminal has. None of them scrolls, whatever its size. Every
  // position the encoder sends goes through here.
  void moveTo(Position to, ByteSink& out);
  void setPen(const Pen& want, ByteSink& out);
  // Writes the glyph at the cursor, which moves right (after column 80: unknown); with the
  // override after it, of no width, joining it.
  void put(char32_t glyph, bool ltrOverride, ByteSink& out);
  // Erases `count` cells from the cursor in the pen's background (ECH); the cursor stays.
  void eraseChars(int count, ByteSink& out);
  // Erases from the cursor to the terminal's right edge in the pen's background (EL).
  void eraseLine(ByteSink& out);
  // Erases the whole screen in the pen's background (ED); the cursor becomes unknown.
  void eraseScreen(ByteSink& out);
  // Scrolls rows top..bottom one row up or down within a region; the cursor becomes unknown.
  void scroll(int top, int bottom, bool up, ByteSink& out);
  static void bell(ByteSink& out) { out += '\a'; }
  // The cursor drawn in VGA colour `vgaIndex` (OSC 12), where the entry says it can be.
  void cursorColor(int vgaIndex, ByteSink& out) const;
  // Writes text as it is at (x, y); for ASCII text of the notice. The cursor becomes unknown.
  void text(int x, int y, std::string_view line, ByteSink& out);

 private:
  void color(bool background, int vgaIndex, ByteSink& out) const;
  // The terminal's own cell (column, row) for a cell of the screen.
  Position onTerminal(Position at) const { return {at.x + placement_.left, at.y + placement_.top}; }
  void writeBorder(ByteSink& out);

  TerminalCaps caps_;
  Placement placement_;
  Pen pen_;
  Position cursor_;
};

}  // namespace pc
