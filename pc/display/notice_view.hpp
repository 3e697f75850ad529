#pragma once
// A notice laid out for the terminal: the wording that fits, its size filled in, wrapped at its
// spaces and centred. The painter only draws it.

#include <string>
#include <vector>

#include "pc/display/notice.hpp"

namespace pc {

struct NoticeLine {
  int x = 1, y = 1;  // where the line starts, 1-based
  std::string text;
  friend bool operator==(const NoticeLine&, const NoticeLine&) = default;
};

struct NoticeView {
  int columns = 0, rows = 0;  // the terminal it is laid out for
  std::vector<NoticeLine> lines;
  friend bool operator==(const NoticeView&, const NoticeView&) = default;
};

// The first of `wordings` that fits in columns x rows once "%s" is the size (COLUMNSxROWS) and
// the text is wrapped at its spaces; the last one cut to fit if none does. Each line centred,
// the lines together too. No wordings: no lines.
NoticeView noticeView(NoticeWordings wordings, int columns, int rows);

}  // namespace pc
