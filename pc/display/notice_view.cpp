/*
 * Lays a notice out in three steps: the size goes into a wording, the words are wrapped, and the
 * lines are centred. Wordings are tried in order, each wrapped afresh, until one needs no more
 * rows than there are.
 */
#include "pc/display/notice_view.hpp"

#include <algorithm>
#include <string_view>

namespace pc {

namespace {

// Greedy word wrap to `width` columns; a word longer than a line is cut.
std::vector<std::string> wrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    std::size_t end = std::min(text.find(' '), text.size());
    std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    // The check above has already flushed any open line, so the pieces stay in order. Needs width
    // of at least 1, or the word would never shrink.
    for (; word.size() > width; word.remove_prefix(width)) {
      lines.emplace_back(word.substr(0, width));
    }
    // Spaces in a row give empty words; skipping them collapses the run.
    if (word.empty()) continue;
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string withSize(std::string wording, int columns, int rows) {
  if (auto at = wording.find("%s"); at != std::string::npos) {
    wording.replace(at, 2, std::to_string(columns) + "x" + std::to_string(rows));
  }
  return wording;
}

}  // namespace

NoticeView noticeView(NoticeWordings wordings, int columns, int rows) {
  // The size in the text is the terminal's own, however small.
  NoticeView view{std::max(columns, 1), std::max(rows, 1), {}};
  std::vector<std::string> lines;
  for (const std::string& wording : wordings) {
    lines = wrapWords(withSize(wording, columns, rows), static_cast<std::size_t>(view.columns));
    if (lines.size() <= static_cast<std::size_t>(view.rows)) break;
  }
  // Without a break above, the last wording's lines are still here and lose their bottom rows.
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(view.rows)));
  // Two lines in 25 rows: 23 / 2 + 1 = row 12; an odd spare row goes below.
  int top = (view.rows - static_cast<int>(lines.size())) / 2 + 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int x = (view.columns - static_cast<int>(lines[i].size())) / 2 + 1;
    view.lines.push_back({x, top + static_cast<int>(i), std::move(lines[i])});
  }
  return view;
}

}  // namespace pc
