#pragma once
// A notice the terminal shows in place of the PC's screen. Its words come from the
// program above the PC; the PC only lays them out.

#include <span>
#include <string>

namespace pc {

// Wordings from the longest to the shortest: the longest that fits is shown, the last
// cut to fit if even it does not. "%s" in a wording stands for the terminal's size, as
// COLUMNSxROWS. Plain ASCII: the terminal may decode nothing else.
using NoticeWordings = std::span<const std::string>;

struct Notices {
  NoticeWordings tooSmall;  // fewer than 80 columns or 24 rows
  NoticeWordings notUtf8;   // the terminal does not decode UTF-8
};

}  // namespace pc
