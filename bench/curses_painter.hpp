#pragma once
// ncursesw painting a sequence of frames on a terminal of its own (output into a file), with
// the same colours, each frame one doupdate() wrapped in the synchronized-output markers as the
// program's are: the reference for the bytes a well-known screen optimiser sends.

#include <cstdio>
#include <string>

#include "frames.hpp"

struct screen;

namespace bench {

class CursesPainter {
 public:
  // `term`: a terminfo entry, looked up in `terminfoDir` first when that is not empty.
  // Colours: kDirect needs an entry with direct colour (RGB); kIndexed uses the frame's
  // palette indices as they are, with no palette change.
  CursesPainter(const std::string& term, const std::string& terminfoDir, Colours colours);
  ~CursesPainter();
  CursesPainter(const CursesPainter&) = delete;
  CursesPainter& operator=(const CursesPainter&) = delete;

  bool ok() const { return ok_; }
  void paint(const Frame& frame);
  // Ends curses (endwin) and returns everything it wrote, from its start on.
  std::string finish();

 private:
  void marker(std::string_view bytes);

  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  ::screen* screen_ = nullptr;
  bool ok_ = false;
  bool ended_ = false;
};

}  // namespace bench
