#pragma once
// An in-memory terminal (libvterm) for screen tests: feed it the bytes a program writes to its
// terminal, then read back cells, colours and the cursor. Positions are 1-based (col, row).
//
// Colours read back as RGB through a palette whose 16 ANSI colours are the VGA ones (ANSI red
// is #AA0000, yellow #AA5500 ...), and xterm's palette above 15, so that a painter in any
// colour mode can be checked against VGA colours.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testsupport {

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::string toString(Rgb c);  // "#RRGGBB"
void PrintTo(const Rgb& c, std::ostream* os);

class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int cols = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // The terminal read from (col, row) on as its top-left cell, for a screen that stands in
  // the middle of a larger terminal: every position, the cursor's, rows() and cols() are then
  // counted from there. From (1, 1): the whole terminal.
  void viewFrom(int col, int row) {
    viewCol_ = col - 1;
    viewRow_ = row - 1;
  }
  int rows() const { return rows_ - viewRow_; }
  int cols() const { return cols_ - viewCol_; }

  // Feeds terminal output; it may end or begin in the middle of a sequence or character.
  void feed(std::string_view bytes);
  // As feed, and calls onFrame(frame number, from 1) right after each CSI ? 2026 l, with the
  // screen as it is at that point. Returns how many frames ended in `bytes`. A marker split
  // across calls still counts.
  int feedFrames(std::string_view bytes, const std::function<void(int frame)>& onFrame);
  int frames() const { return frames_; }  // frame ends seen so far, by feed or feedFrames

  // How the terminal lays out what it holds. kKitty: as kitty draws it, each run of cells in
  // one font (between blanks, frame lines and blocks, which it draws apart) in the direction
  // HarfBuzz gives the run's first letter with a script of its own: a run of Arabic shows
  // mirrored, its brackets swapped. glyph() reads what is shown.
  enum class Layout { kAsHeld, kKitty };
  void useLayout(Layout layout) { layout_ = layout; }

  // The cell's first code point, as shown; an empty cell reads as U' '.
  char32_t glyph(int col, int row) const;
  std::string rowText(int row) const;          // UTF-8 of the whole row, empty cells as spaces
  std::string text() const;                    // all rows, trailing spaces cut, joined by '\n'
  bool contains(std::string_view utf8) const;  // some row holds this text

  Rgb fg(int col, int row) const;  // default colours resolve to the terminal's defaults
  Rgb bg(int col, int row) const;
  int fgIndex(int col, int row) const;  // palette index 0..255; -1 for RGB; -2 for default
  int bgIndex(int col, int row) const;
  bool blink(int col, int row) const;
  bool bold(int col, int row) const;

  int cursorCol() const;
  int cursorRow() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool altScreen() const { return altScreen_; }
  int bells() const { return bells_; }
  int linesScrolledOff() const { return scrolledOff_; }  // lines pushed off the top

 private:
  struct Events;  // libvterm's callbacks
  struct FreeVterm {
    void operator()(VTerm* vt) const;
  };

  void feedRaw(std::string_view bytes);
  char32_t held(int col, int row) const;

  int rows_, cols_;
  std::unique_ptr<VTerm, FreeVterm> vt_;
  VTermScreen* screen_;  // owned by vt_
  int frames_ = 0;
  std::string utf8Carry_;          // an unfinished UTF-8 character held for the next feed
  std::size_t markerMatched_ = 0;  // bytes of the frame-end marker seen at the end of input
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int bells_ = 0;
  int scrolledOff_ = 0;
  Layout layout_ = Layout::kAsHeld;
  int viewCol_ = 0, viewRow_ = 0;
};

}  // namespace testsupport
