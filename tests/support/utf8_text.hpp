#pragma once
// A glyph's UTF-8 bytes on the end of a string, for tests that spell out what a terminal is sent.

#include <string>

#include "pc/paint/utf8.hpp"

namespace testsupport {

inline void appendUtf8(char32_t cp, std::string& out) {
  char bytes[4];
  out.append(bytes, pc::encodeUtf8(cp, bytes));
}

}  // namespace testsupport
