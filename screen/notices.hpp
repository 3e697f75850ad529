#pragma once
// The words of the notices the terminal shows in place of the program's screen.

#include <string>

#include "pc/display/notice.hpp"

namespace varmotis {

// Longest first; "%s" is the terminal's size.
inline const std::string kTooSmallWordings[] = {
    "VARMOTIS needs a terminal of at least 80x24; this one is %s.",
    "VARMOTIS needs 80x24, not %s.",
    "Needs 80x24.",
    "80x24",
};

inline const std::string kNotUtf8Wordings[] = {
    "VARMOTIS needs a terminal that decodes UTF-8: start it in a UTF-8 locale. Ctrl-C leaves.",
    "VARMOTIS needs a UTF-8 terminal. Ctrl-C leaves.",
    "Needs UTF-8. Ctrl-C leaves.",
    "UTF-8",
};

inline const pc::Notices kNotices{kTooSmallWordings, kNotUtf8Wordings};

}  // namespace varmotis
