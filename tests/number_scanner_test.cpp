/*
 * Feeds pc::scanFloat known bytes and checks the code it returns, the float it stores and what it
 * leaves unread. The bytes come through a pc::InputBuffer whose callback appends a chunk and
 * returns true, or returns false once the source is spent. A table covers syntax, rounding and the
 * length limit, with a fresh buffer for each row. The other two tests watch how much is drawn from
 * a very long source, and scan one buffer several times in a row.
 */
#include "pc/number_scanner.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Standard input that delivers `text` a few bytes per read, then ends.
pc::InputBuffer streamOf(std::string text) {
  // The position sits behind a shared pointer, so the non-mutable lambda can advance it and copies
  // of the lambda go on from the same place.
  auto at = std::make_shared<std::size_t>(0);
  return pc::InputBuffer([text = std::move(text), at](std::string& append) {
    if (*at == text.size()) return false;
    // Seven bytes a read split the longer numbers: 3.4028235e38 arrives as 3.40282 and then 35e38,
    // so a number must survive a refill.
    append += text.substr(*at, 7);
    *at = std::min(text.size(), *at + 7);
    return true;
  });
}

std::string rest(pc::InputBuffer& in) {
  std::string left;
  for (int c = in.get(); c >= 0; c = in.get()) left += static_cast<char>(c);
  return left;
}

std::string printable(const std::string& s) {
  if (s.size() > 40) return s.substr(0, 20) + "... (" + std::to_string(s.size()) + " bytes)";
  std::string out;
  for (unsigned char c : s) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "<%02X>", c);
    out += hex;
  }
  return out;
}

// A result of 1 means a number, 0 text that is none, and -1 that the input ended with nothing but
// whitespace. Skipped whitespace is gone even on a refusal: " -x" leaves "-x".
struct Case {
  std::string input;
  int result;
  float value;  // when result is 1
  std::string left;
};

// 1 + 2^-24 lies halfway between 1 and the next float: ties go to 1, and any
// digit beyond the halfway point, however far out, rounds up.
const std::string kHalfway = "1.000000059604644775390625";
// Fills kHalfway's 26 characters up to 5000, so the digit that breaks the tie comes as character
// 5001. It must stay below kHalfway, as both are built at run time in the order written.
const std::string kPadding(5000 - kHalfway.size(), '0');

// The limit counts the sign, the point and the exponent but not leading whitespace: a minus with
// kLongestNumber - 1 zeros is read, while one zero more is refused and stays whole. An exponent
// without digits is left behind, so 1e+ gives 1 and leaves e+.
const Case kCases[] = {
    {"1.80", 1, 1.8f, ""},
    {"1.8kg", 1, 1.8f, "kg"},
    {"abc", 0, 0, "abc"},
    {"", -1, 0, ""},
    {"   ", -1, 0, ""},
    {"   \n\n 3", 1, 3.0f, ""},
    {"\t\v\f\r 7 ", 1, 7.0f, " "},
    {"-1.8", 1, -1.8f, ""},
    {"+1.8", 1, 1.8f, ""},
    {"1,80", 1, 1.0f, ",80"},
    {"1.80.5", 1, 1.8f, ".5"},
    {"  1.8  ", 1, 1.8f, "  "},
    {"1.8\r\n", 1, 1.8f, "\r\n"},
    {"5.", 1, 5.0f, ""},
    {"5.x", 1, 5.0f, "x"},
    {".5", 1, 0.5f, ""},
    {"-.5", 1, -0.5f, ""},
    {".", 0, 0, "."},
    {"+", 0, 0, "+"},
    {"-.", 0, 0, "-."},
    {" -x", 0, 0, "-x"},
    {"1e", 1, 1.0f, "e"},
    {"1e+", 1, 1.0f, "e+"},
    {"1E-", 1, 1.0f, "E-"},
    {"1ex", 1, 1.0f, "ex"},
    {"1e2", 1, 100.0f, ""},
    {"1e+2x", 1, 100.0f, "x"},
    {"2.5E-1", 1, 0.25f, ""},
    {".5e1", 1, 5.0f, ""},
    {"1e0000000000000000000002", 1, 100.0f, ""},
    {"0x1p0", 1, 0.0f, "x1p0"},
    {"nan", 0, 0, "nan"},
    {"inf", 0, 0, "inf"},
    {"-inf", 0, 0, "-inf"},
    {"1e999", 1, kInf, ""},
    {"-1e999", 1, -kInf, ""},
    {"3.4028235e38", 1, 3.4028235e38f, ""},
    {"3.4028236e38", 1, kInf, ""},
    {"1e-999", 1, 0.0f, ""},
    {"-1e-999", 1, -0.0f, ""},
    {"-0", 1, -0.0f, ""},
    {"1e-45", 1, 1e-45f, ""},
    {"0.1", 1, 0.1f, ""},
    {"123456789", 1, 123456792.0f, ""},
    {std::string("\0"
                 "5",
                 2),
     0, 0,
     std::string("\0"
                 "5",
                 2)},
    {std::string("5\0", 2), 1, 5.0f, std::string("\0", 1)},
    {"\x80\xff"
     "1",
     0, 0,
     "\x80\xff"
     "1"},
    {"\xa0"
     "1",
     0, 0,
     "\xa0"
     "1"},
    {"\xdb\xb1.\xdb\xb8", 0, 0, "\xdb\xb1.\xdb\xb8"},
    {kHalfway, 1, 1.0f, ""},
    {kHalfway + kPadding + "1\n", 1, 1.00000012f, "\n"},
    {kHalfway + kPadding + "\n", 1, 1.0f, "\n"},
    {std::string(5000, ' ') + "0." + std::string(4990, '0') + "1e4991", 1, 1.0f, ""},
    // The longest number there may be, and one character more: no number.
    {std::string(pc::kLongestNumber, '1') + "\n", 1, kInf, "\n"},
    {std::string(pc::kLongestNumber + 1, '1') + "\n", 0, 0,
     std::string(pc::kLongestNumber + 1, '1') + "\n"},
    {"-" + std::string(pc::kLongestNumber - 1, '0') + "x", 1, -0.0f, "x"},
    {"-" + std::string(pc::kLongestNumber, '0') + "x", 0, 0,
     "-" + std::string(pc::kLongestNumber, '0') + "x"},
    {"  ." + std::string(pc::kLongestNumber - 1, '5'), 1, 0.5555556f, ""},
    {"  ." + std::string(pc::kLongestNumber, '5'), 0, 0,
     "." + std::string(pc::kLongestNumber, '5')},
    {"2e" + std::string(pc::kLongestNumber - 2, '0'), 1, 2.0f, ""},
    {"2e" + std::string(pc::kLongestNumber - 1, '0'), 0, 0,
     "2e" + std::string(pc::kLongestNumber - 1, '0')},
    {"2e+" + std::string(pc::kLongestNumber - 3, '0') + "1", 0, 0,
     "2e+" + std::string(pc::kLongestNumber - 3, '0') + "1"},
};

TEST(NumberScanner, ReadsTheLongestNumberAndLeavesTheRest) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(printable(c.input));
    pc::InputBuffer in = streamOf(c.input);
    float value = 42.0f;
    EXPECT_EQ(pc::scanFloat(in, value), c.result);
    const float expected = c.result == 1 ? c.value : 42.0f;  // untouched unless a number
    // Compared as bits because == holds 0.0 and -0.0 equal, and rows such as -0 and -1e-999 depend
    // on the sign.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected))
        << value << " != " << expected;
    EXPECT_EQ(printable(rest(in)), printable(c.left));
  }
}

// Standard input of digits without end, as far as a reader holding them all could
// tell: 16 MiB, 4096 at a time. Counts what it gave.
pc::InputBuffer endlessDigits(std::size_t* given) {
  return pc::InputBuffer([given](std::string& append) {
    if (*given >= (16u << 20)) return false;
    append.append(4096, '7');
    *given += 4096;
    return true;
  });
}

TEST(NumberScanner, EndlessDigitsAreRefusedAfterALookAtTheLongestNumber) {
  std::size_t given = 0;
  pc::InputBuffer in = endlessDigits(&given);
  float value = 42.0f;
  EXPECT_EQ(pc::scanFloat(in, value), 0);
  EXPECT_EQ(value, 42.0f);
  // The source counts whole chunks, so the bound leaves room for one chunk of 4096 beyond the
  // characters the scanner has to look at.
  EXPECT_LE(given, pc::kLongestNumber + 3 + 4096) << "held more than the longest number";
  EXPECT_EQ(in.peek(), '7') << "the refused digits stay, for the line to be skipped";
}

TEST(NumberScanner, ReadsOneNumberAfterAnother) {
  pc::InputBuffer in = streamOf("1.5\n-2e1 x 3");
  float a = 0, b = 0, c = 0;
  EXPECT_EQ(pc::scanFloat(in, a), 1);
  EXPECT_EQ(pc::scanFloat(in, b), 1);
  // The refused x stays in the buffer and would stop the next scan as well, so get() takes it out
  // to reach the 3.
  EXPECT_EQ(pc::scanFloat(in, c), 0);
  EXPECT_EQ(in.get(), 'x');
  EXPECT_EQ(pc::scanFloat(in, c), 1);
  EXPECT_EQ(pc::scanFloat(in, c), -1);
  EXPECT_EQ(a, 1.5f);
  EXPECT_EQ(b, -20.0f);
  EXPECT_EQ(c, 3.0f);
}

}  // namespace
