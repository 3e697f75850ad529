#include "pc/number_scanner.hpp"

#include <cstdlib>
#include <string>

namespace pc {

namespace {

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isSign(int c) { return c == '+' || c == '-'; }

// Counts the digits from `at` on, but none past kLongestNumber + 1 bytes from the
// front: enough to tell that a number is too long, without holding more of it.
std::size_t digitsAt(InputBuffer& in, std::size_t at) {
  std::size_t n = 0;
  while (at + n <= kLongestNumber && isDigit(in.peek(at + n))) ++n;
  return n;
}

// Length of the number at the front of `in`, 0 when none starts there; over
// kLongestNumber when it is too long.
std::size_t numberLength(InputBuffer& in) {
  std::size_t n = isSign(in.peek()) ? 1 : 0;
  const std::size_t whole = digitsAt(in, n);
  n += whole;
  std::size_t fraction = 0;
  if (in.peek(n) == '.') {
    fraction = digitsAt(in, n + 1);
    n += 1 + fraction;
  }
  if (whole + fraction == 0) return 0;  // a sign or a point alone
  if (in.peek(n) == 'e' || in.peek(n) == 'E') {
    const std::size_t sign = isSign(in.peek(n + 1)) ? 1 : 0;
    const std::size_t exponent = digitsAt(in, n + 1 + sign);
    if (exponent > 0) n += 1 + sign + exponent;
  }
  return n;
}

}  // namespace

int scanFloat(InputBuffer& in, float& out) {
  while (isSpace(in.peek())) in.consume(1);
  if (in.peek() < 0) return -1;
  const std::size_t length = numberLength(in);
  if (length == 0 || length > kLongestNumber) return 0;
  std::string text;
  text.reserve(length);
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(in.peek(i)));
  in.consume(length);
  // The text is a plain decimal, which strtof reads exactly in the C locale the
  // program never leaves; it rounds correctly and gives inf and 0 out of range.
  out = std::strtof(text.c_str(), nullptr);
  return 1;
}

}  // namespace pc
