/*
 * Compares terminal modes by their four flag words and all control characters; line speeds are not
 * compared.
 */
#pragma once

#include <termios.h>

#include <algorithm>

namespace testsupport {

inline bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace testsupport
