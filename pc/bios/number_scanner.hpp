#pragma once
// Reading a number from standard input as scanf("%f") does, in our own terms.

#include <cstddef>

#include "pc/keyboard/input_buffer.hpp"

namespace pc {

// Significant digits a number keeps, however many it has. Past them only whether
// any further digit is not 0 counts: a float's halfway points have at most 112
// significant digits, so no number that agrees with the kept ones that far and
// differs beyond them can round otherwise.
inline constexpr std::size_t kKeptDigits = 128;

// Skips white space (space, \t, \n, \v, \f, \r), then reads the longest prefix of
// the form [+|-] digits [. digits] or [+|-] . digits, with an exponent
// e|E [+|-] digits that counts only when it has a digit. No hexadecimal, nan or inf.
// A digit is a Latin one, a Persian one of the screen's set (0x80..0x89), or a
// Persian or Arabic-Indic one in UTF-8 (U+06F0..U+06F9, U+0660..U+0669); the point
// is '.' or the Persian decimal separator in UTF-8 (U+066B).
//  1: the number, correctly rounded to float, is in `out` and consumed; what follows stays.
//     A number of any length is read so, holding no more of it than kKeptDigits.
//  0: no number starts there: nothing is stored and only the white space consumed.
// -1: the input ended before anything but white space.
int scanFloat(InputBuffer& in, float& out);

}  // namespace pc
