#pragma once
// How to say it: the bytes that make a terminal with the given capabilities move its cursor,
// set its pen, write, erase and scroll, with what each costs, measured without building them.
// It keeps the terminal's pen and cursor as its bytes leave them.
//
// Sequences: CSI ? 2026 h / l (frame), CSI row ; col H (CUP), CR, BS, CSI n C/D/A/B
// (CUF, CUB, CUU, CUD), CSI n G / CSI n d (CHA, VPA: hpa, vpa), CSI ... m (SGR: 0, 5, 25,
// 30-37, 90-97, 40-47, 38;5;n, 48;5;n, 38;2;r;g;b, 48;2;r;g;b), CSI 0 m CSI 2 J (clear), BEL;
// CSI 2 J (ED, with bce); and of the capability table (capability_table.hpp) ECH, EL, DECSTBM
// ... CSI r with SU and SD or CUP and LF or IND, and RI; OSC 12.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/display/frame.hpp"
#include "pc/terminal/terminal_caps.hpp"

namespace pc {

// The terminal's pen; kDefaultColor is the default colour (after SGR 0).
struct Pen {
  int fg = kDefaultColor;
  int bg = kDefaultColor;
  bool blink = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

inline constexpr std::string_view kEraseScreen = "\x1b[2J";  // ED: the whole screen

class Encoder {
 public:
  explicit Encoder(const TerminalCaps& caps) : caps_(caps) {}

  const TerminalCaps& caps() const { return caps_; }
  const Pen& pen() const { return pen_; }
  Position cursor() const { return cursor_; }
  // Whether rows can scroll within a region: by SU and SD, or by IND and RI.
  bool canScroll() const;

  static void beginFrame(std::string& out);
  static void endFrame(std::string& out);
  // Default pen, screen cleared in the default colours, cursor unknown.
  void clear(std::string& out);
  // The shortest of CUP and, from a known position, a move along each axis (CR, BS, CHA, CUF,
  // CUB; VPA, CUU, CUD) that the terminal has. None of them scrolls, whatever its size.
  void moveTo(Position to, std::string& out);
  std::size_t moveCost(Position from, Position to) const;
  void setPen(const Pen& want, std::string& out);
  // Writes the glyph at the cursor, which moves right (after column 80: unknown).
  void put(char32_t glyph, std::string& out);
  // LEFT-TO-RIGHT OVERRIDE, U+202D: of no width, it joins the glyph just written.
  static void leftToRightOverride(std::string& out) { out += "\xe2\x80\xad"; }
  // Erases `count` cells from the cursor in the pen's background (ECH); the cursor stays.
  void eraseChars(int count, std::string& out);
  static std::size_t eraseCharsCost(int count);
  // Erases from the cursor to the terminal's right edge in the pen's background (EL).
  void eraseLine(std::string& out);
  static std::size_t eraseLineCost();
  // Erases the whole screen in the pen's background (ED); the cursor becomes unknown.
  void eraseScreen(std::string& out) {
    out += kEraseScreen;
    cursor_ = {};
  }
  static std::size_t eraseScreenCost() { return kEraseScreen.size(); }
  // Scrolls rows top..bottom one row up or down within a region; the cursor becomes unknown.
  void scroll(int top, int bottom, bool up, std::string& out);
  std::size_t scrollCost(int top, int bottom, bool up) const;
  static void bell(std::string& out) { out += '\a'; }
  // The cursor drawn in VGA colour `vgaIndex` (OSC 12), where the entry says it can be.
  void cursorColor(int vgaIndex, std::string& out) const;
  // Writes text as it is at (x, y); for ASCII text of the notice.
  void text(int x, int y, const std::string& line, std::string& out);

 private:
  void appendColor(bool background, int vgaIndex, std::string& out) const;

  TerminalCaps caps_;
  Pen pen_;
  Position cursor_;
};

}  // namespace pc
