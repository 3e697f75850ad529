/*
 * Edits one typed line in video memory, fed one PC key code at a time. The cell of a character is
 * start_ plus its index in text_, so text_, the screen and start_ must change together, also when
 * the screen scrolls.
 */
#include "pc/keyboard/line_editor.hpp"

#include <utility>

namespace pc {

namespace {

constexpr std::uint8_t kCtrlD = 0x04;
constexpr std::uint8_t kBackspace = 0x08;
constexpr int kLastCell = kCellCount - 1;

int cellOfCursor(const Video& video) { return cellIndex(video.cursorX, video.cursorY); }

void moveTo(int cell, Video& video) {
  video.cursorX = columnOfCell(cell);
  video.cursorY = rowOfCell(cell);
}

bool isText(std::uint8_t key) { return (key >= 0x20 && key <= 0x7E) || key >= 0x80; }

}  // namespace

void LineEditor::start(Video& video, bool scanCodeFirst) {
  start_ = cellOfCursor(video);
  text_.clear();
  line_.clear();
  scanCodeNext_ = scanCodeFirst;
  bell_ = false;
}

LineEditor::Step LineEditor::feed(std::uint8_t key, Video& video) {
  // Tested before the key's value, so that 0x48 after a 0 is swallowed instead of typing 'H'.
  if (std::exchange(scanCodeNext_, false)) return Step::kEditing;
  if (key == 0) {
    scanCodeNext_ = true;
  } else if (isText(key)) {
    echo(key, video);
  } else if (key == kBackspace) {
    erase(video);
  } else if (key == '\r' || key == '\n') {
    moveTo(start_, video);
    line_ = text_ + '\n';
    // Ctrl-D ends the input on an empty line only; after text it is ignored.
    return Step::kLine;
  } else if (key == kCtrlD && text_.empty()) {
    return Step::kEndOfInput;
  }
  return Step::kEditing;
}

void LineEditor::echo(std::uint8_t key, Video& video) {
  // A full line still takes Backspace and Enter, which do not pass through here.
  if (text_.size() == kMaxLine) {
    bell_ = true;
    return;
  }
  // Writing the last cell scrolls the screen, and the line's start with it.
  if (cellOfCursor(video) == kLastCell) start_ -= kColumns;
  video.teletype(key);
  text_.push_back(static_cast<char>(key));
}

void LineEditor::erase(Video& video) {
  if (text_.empty()) return;
  text_.pop_back();
  // The shortened length is the offset of the removed character: with start_ 100 and five
  // characters typed, cell 104 is blanked and the cursor rests there.
  const int cell = start_ + static_cast<int>(text_.size());
  moveTo(cell, video);
  video.at(video.cursorX, video.cursorY) = Cell{' ', video.attr};
}

bool LineEditor::takeBell() { return std::exchange(bell_, false); }

std::string LineEditor::takeLine() { return std::exchange(line_, {}); }

}  // namespace pc
