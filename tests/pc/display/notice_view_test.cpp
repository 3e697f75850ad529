#include "pc/display/notice_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::NoticeLine;

const std::string kWordings[] = {"this terminal is %s, too small", "too small", "small"};

// The wording that fits, its size filled in, wrapped at spaces and centred both ways.
TEST(NoticeView, TheWordingThatFitsCentred) {
  const struct {
    int columns, rows;
    std::vector<NoticeLine> lines;
  } cases[] = {
      {40, 5, {{5, 3, "this terminal is 40x5, too small"}}},
      {20, 5, {{3, 2, "this terminal is"}, {3, 3, "20x5, too small"}}},
      {20, 1, {{6, 1, "too small"}}},
      {6, 1, {{1, 1, "small"}}},
      {3, 1, {{1, 1, "sma"}}},  // none fits: the last one cut
      {0, 0, {{1, 1, "s"}}},    // taken as 1x1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    pc::NoticeView view = pc::noticeView(kWordings, c.columns, c.rows);
    EXPECT_EQ(view.lines, c.lines);
  }
}

TEST(NoticeView, NoWordingsNoLines) {
  pc::NoticeView view = pc::noticeView({}, 60, 20);
  EXPECT_TRUE(view.lines.empty());
  EXPECT_EQ(view.columns, 60);
  EXPECT_EQ(view.rows, 20);
}

}  // namespace
