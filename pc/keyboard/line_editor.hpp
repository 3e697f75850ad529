#pragma once
// A line of standard input typed on the screen, as the DOS console reads one:
// start(), then feed() each PC key until it says the line or the input ended.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/display/video.hpp"

namespace pc {

inline constexpr std::size_t kMaxLine = 127;

class LineEditor {
 public:
  enum class Step { kEditing, kLine, kEndOfInput };

  // The line begins at the cursor. `scanCodeFirst`: the key read just before the line was the
  // 0 of an extended key, so the first key fed is its scan code, which types nothing.
  void start(Video& video, bool scanCodeFirst = false);
  // One PC key code; an extended key comes as 0 and its scan code in two calls, and types
  // nothing.
  // After kLine or kEndOfInput the next line needs start() again.
  Step feed(std::uint8_t key, Video& video);
  // True once after a key that did not fit on the line.
  bool takeBell();
  // After kLine: the text and a final '\n'.
  std::string takeLine();

 private:
  void echo(std::uint8_t key, Video& video);
  void erase(Video& video);

  // Cell index of the line's first character; scrolling moves it up a row. A full
  // line spans three rows at most, so the start never leaves the screen.
  int start_ = 0;
  std::string text_;
  std::string line_;
  bool scanCodeNext_ = false;
  bool bell_ = false;
};

}  // namespace pc
