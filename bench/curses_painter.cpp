/*
 * Replays ready-made frames through ncursesw and collects the bytes it sends. The constructor
 * starts curses on a temporary file; paint fills stdscr, and doupdate then sends what differs from
 * the screen before. The frame markers go into the same file past curses, so their place among its
 * bytes rests on the order of calls in paint. A caller checks ok before painting, as paint uses
 * the screen unchecked, and calls finish last.
 */
#include "curses_painter.hpp"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>

// The calls below are written with ::, which would not compile in front of a macro's expansion.
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

namespace bench {

namespace {

// Sets an environment variable for its lifetime; curses reads them when it starts.
class ScopedEnv {
 public:
  // An empty value leaves the variable as it is, so an empty terminfoDir keeps the caller's
  // TERMINFO.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (!value.empty()) ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace

CursesPainter::CursesPainter(const std::string& term, const std::string& terminfoDir,
                             Colours colours) {
  std::setlocale(LC_ALL, "C.UTF-8");
  out_ = std::tmpfile();
  in_ = std::fopen("/dev/null", "r");
  if (out_ == nullptr || in_ == nullptr) return;
  {
    // The output is a file with no window size to ask for, so LINES and COLUMNS give it.
    ScopedEnv info("TERMINFO", terminfoDir);
    ScopedEnv lines("LINES", std::to_string(kRows));
    ScopedEnv columns("COLUMNS", std::to_string(kCols));
    screen_ = ::newterm(term.c_str(), out_, in_);
  }
  if (screen_ == nullptr) return;
  ::set_term(screen_);
  bool direct = ::tigetflag(const_cast<char*>("RGB")) > 0;
  // On a mismatch ok_ stays false, but screen_ is set and the destructor still ends it.
  if (!::has_colors() || ::start_color() != OK || (colours == Colours::kDirect) != direct) return;
  ok_ = true;
  ::use_default_colors();  // pair 0, which ends each update, is then one short op
  ::typeahead(-1);         // the input is /dev/null, never typeahead that cuts an update short
  ::nonl();
  ::noecho();
  ::raw();
}

CursesPainter::~CursesPainter() {
  if (screen_ != nullptr) {
    finish();
    ::delscreen(screen_);
  }
  if (out_ != nullptr) std::fclose(out_);
  if (in_ != nullptr) std::fclose(in_);
}

void CursesPainter::marker(std::string_view bytes) {
  std::fflush(out_);
  if (::write(::fileno(out_), bytes.data(), bytes.size()) < 0) return;
}

void CursesPainter::paint(const Frame& frame) {
  ::set_term(screen_);
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const FrameCell& c = frame.at(col, row);
      auto colour = [](std::uint32_t v) { return v == kDefaultIndex ? -1 : static_cast<int>(v); };
      // Colours already paired get the same pair back; setcchar takes its number as an int through
      // the last argument.
      int pair = ::alloc_pair(colour(c.fg), colour(c.bg));
      wchar_t text[2] = {static_cast<wchar_t>(c.glyph), L'\0'};
      cchar_t cell;
      ::setcchar(&cell, text, c.blink ? A_BLINK : A_NORMAL, 0, &pair);
      // The bottom right cell is written, though the cursor cannot move on from it.
      ::mvwadd_wch(stdscr, row - 1, col - 1, &cell);
    }
  }
  ::wmove(stdscr, frame.cursorRow - 1, frame.cursorCol - 1);
  ::wnoutrefresh(stdscr);
  // Nothing of this frame has been sent yet, so the marker comes before its bells and cells.
  marker(kFrameBegin);
  for (int i = 0; i < frame.bells; ++i) ::beep();
  ::doupdate();
  marker(kFrameEnd);
}

// May be called again, as the destructor does: ended_ keeps endwin to one call, and pread starts
// at 0 without moving the file's write position.
std::string CursesPainter::finish() {
  if (screen_ != nullptr && !ended_) {
    ::set_term(screen_);
    ::endwin();
    ended_ = true;
  }
  std::string bytes;
  if (out_ == nullptr) return bytes;
  std::fflush(out_);
  int fd = ::fileno(out_);
  char buf[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return bytes;
}

}  // namespace bench
