#pragma once
// Each frame of a paint stream ends with this sequence: synchronized output ends.

#include <string_view>

namespace testsupport {

inline constexpr std::string_view kFrameEnd = "\x1b[?2026l";

}  // namespace testsupport
