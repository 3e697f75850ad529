#include "pc/bios/number_scanner.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace pc {

namespace {

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isSign(int c) { return c == '+' || c == '-'; }

// One digit or point at some place of the input, and its length in bytes.
struct Unit {
  enum class Kind { kDigit, kPoint, kOther } kind = Kind::kOther;
  int digit = 0;
  std::size_t length = 0;
};

Unit unitAt(InputBuffer& in, std::size_t at) {
  const int c = in.peek(at);
  if (c >= '0' && c <= '9') return {Unit::Kind::kDigit, c - '0', 1};
  if (c >= 0x80 && c <= 0x89) return {Unit::Kind::kDigit, c - 0x80, 1};
  if (c == '.') return {Unit::Kind::kPoint, 0, 1};
  if (c == 0xD9 || c == 0xDB) {  // U+0640..U+067F, U+06C0..U+06FF: the digits' blocks
    const int next = in.peek(at + 1);
    if (c == 0xDB && next >= 0xB0 && next <= 0xB9) return {Unit::Kind::kDigit, next - 0xB0, 2};
    if (c == 0xD9 && next >= 0xA0 && next <= 0xA9) return {Unit::Kind::kDigit, next - 0xA0, 2};
    if (c == 0xD9 && next == 0xAB) return {Unit::Kind::kPoint, 0, 2};
  }
  return {};
}

bool isDigitAt(InputBuffer& in, std::size_t at) {
  return unitAt(in, at).kind == Unit::Kind::kDigit;
}

// An exponent is read up to this, beyond the length of any input that can be had, so
// that it and the digits' scale add up without overflow.
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;
// Past this power of ten every value of kKeptDigits digits is inf or 0.
constexpr std::int64_t kPowerCap = 100'000;

// The value read so far: digits × 10^scale, with only kKeptDigits significant
// digits held and the rest remembered as whether any of them was not 0.
struct Decimal {
  std::string digits;
  std::int64_t scale = 0;
  bool droppedNonZero = false;

  void add(int digit, bool fraction) {
    if (digits.empty() && digit == 0) {
      if (fraction) --scale;  // a leading 0 of the fraction only places the point
      return;
    }
    if (digits.size() < kKeptDigits) {
      digits.push_back(static_cast<char>('0' + digit));
      if (fraction) --scale;
      return;
    }
    droppedNonZero = droppedNonZero || digit != 0;
    if (!fraction) ++scale;
  }

  float value(bool negative, std::int64_t exponent) const {
    std::string text = negative ? "-" : "";
    std::int64_t power = scale + exponent;
    if (digits.empty()) {
      text += '0';
      power = 0;
    } else {
      text += digits;
      // A 1 past the kept digits stands for those dropped: it puts the value just above
      // the kept ones, where no halfway point lies, as the true value is.
      if (droppedNonZero) {
        text += '1';
        --power;
      }
    }
    power = std::clamp(power, -kPowerCap, kPowerCap);
    text += 'e' + std::to_string(power);
    // A plain decimal, which strtof reads exactly in the C locale the program never
    // leaves; it rounds correctly and gives inf and 0 out of range.
    return std::strtof(text.c_str(), nullptr);
  }
};

// Takes the digits at the front of the input.
void takeDigits(InputBuffer& in, Decimal& number, bool fraction) {
  for (Unit u = unitAt(in, 0); u.kind == Unit::Kind::kDigit; u = unitAt(in, 0)) {
    number.add(u.digit, fraction);
    in.consume(u.length);
  }
}

// The exponent at the front of the input, taken when it has a digit; 0 otherwise.
std::int64_t takeExponent(InputBuffer& in) {
  if (in.peek() != 'e' && in.peek() != 'E') return 0;
  const int sign = in.peek(1);
  const std::size_t signLength = isSign(sign) ? 1 : 0;
  if (!isDigitAt(in, 1 + signLength)) return 0;
  in.consume(1 + signLength);
  std::int64_t exponent = 0;
  for (Unit u = unitAt(in, 0); u.kind == Unit::Kind::kDigit; u = unitAt(in, 0)) {
    exponent = std::min(exponent * 10 + u.digit, kExponentCap);
    in.consume(u.length);
  }
  return sign == '-' ? -exponent : exponent;
}

}  // namespace

int scanFloat(InputBuffer& in, float& out) {
  while (isSpace(in.peek())) in.consume(1);
  if (in.peek() < 0) return -1;
  // Nothing is taken until a digit shows that a number starts here.
  const std::size_t signLength = isSign(in.peek()) ? 1 : 0;
  const Unit first = unitAt(in, signLength);
  const bool digitFirst = first.kind == Unit::Kind::kDigit;
  if (!digitFirst &&
      !(first.kind == Unit::Kind::kPoint && isDigitAt(in, signLength + first.length))) {
    return 0;
  }
  const bool negative = signLength == 1 && in.peek() == '-';
  in.consume(signLength);
  Decimal number;
  takeDigits(in, number, false);
  if (const Unit point = unitAt(in, 0); point.kind == Unit::Kind::kPoint) {
    in.consume(point.length);
    takeDigits(in, number, true);
  }
  out = number.value(negative, takeExponent(in));
  return 1;
}

}  // namespace pc
