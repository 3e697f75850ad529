#pragma once
// Reading a number from standard input as scanf("%f") does, in our own terms.

#include "pc/input_buffer.hpp"

namespace pc {

// Skips white space (space, \t, \n, \v, \f, \r), then reads the longest prefix of
// the form [+|-] digits [. digits] or [+|-] . digits, with an exponent
// e|E [+|-] digits that counts only when it has a digit. No hexadecimal, nan or inf.
//  1: the number, correctly rounded to float, is in `out` and consumed; what follows stays.
//  0: no number starts there: nothing is stored and only the white space consumed.
// -1: the input ended before anything but white space.
int scanFloat(InputBuffer& in, float& out);

}  // namespace pc
