#pragma once
// Reading a number from standard input as scanf("%f") does, in our own terms.

#include <cstddef>

#include "pc/input_buffer.hpp"

namespace pc {

// The longest number read, sign, point and exponent included. No line typed at a
// terminal is longer (ours holds 127 characters, the kernel's 4096), and a
// number must be held whole to be read: a longer one is no number, so that
// standard input holding endless digits keeps memory bounded.
inline constexpr std::size_t kLongestNumber = 8192;

// Skips white space (space, \t, \n, \v, \f, \r), then reads the longest prefix of
// the form [+|-] digits [. digits] or [+|-] . digits, with an exponent
// e|E [+|-] digits that counts only when it has a digit. No hexadecimal, nan or inf.
//  1: the number, correctly rounded to float, is in `out` and consumed; what follows stays.
//  0: no number starts there, or one longer than kLongestNumber: nothing is stored
//     and only the white space consumed (no more than kLongestNumber + 3 bytes are looked at).
// -1: the input ended before anything but white space.
int scanFloat(InputBuffer& in, float& out);

}  // namespace pc
