/*
 * Checks pc::scanFloat by the code it returns, the bits of the float it stores and the bytes it
 * leaves in the buffer. Table rows run through a fresh pc::InputBuffer fed seven bytes at a time;
 * they cover Latin and Persian digits, exact rounding and numbers of 100000 digits and more. A
 * separate source of about 48 MB shows that such a number is read without being held in memory, by
 * recording the buffer's size at the start of its reads. The last test scans one buffer
 * repeatedly, where each scan begins at the byte the one before left.
 */
#include "pc/bios/number_scanner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
  auto at = std::make_shared<std::size_t>(0);
  return pc::InputBuffer([text = std::move(text), at](std::string& append) {
    if (*at == text.size()) return false;
    append += text.substr(*at, 7);
    *at = std::min(text.size(), *at + 7);
    return true;
  });
}

// Drains the buffer up to its negative end mark. The value stays an int until it has been tested,
// so that a byte such as 0xFF isn't taken for the end.
std::string rest(pc::InputBuffer& in) {
  std::string left;
  for (int c = in.get(); c >= 0; c = in.get()) left += static_cast<char>(c);
  return left;
}

std::string printable(const std::string& s) {
  // The leftovers are compared in this form too, so strings over 40 bytes are matched by their
  // first 20 bytes and their size.
  if (s.size() > 40) return s.substr(0, 20) + "... (" + std::to_string(s.size()) + " bytes)";
  std::string out;
  for (unsigned char c : s) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "<%02X>", c);
    out += hex;
  }
  return out;
}

struct Case {
  std::string input;
  int result;
  float value;  // when result is 1
  std::string left;
};

// 1 + 2^-24 lies halfway between 1 and the next float: ties go to 1, and any
// digit beyond the halfway point, however far out, rounds up.
const std::string kHalfway = "1.000000059604644775390625";
const std::string kPadding(5000 - kHalfway.size(), '0');
// The digits of 2^-150 without their exponent, so that a row can add more digits before e-46. As
// it stands the tie goes to the even neighbour, 0; with 200 zeros and a 1 behind it, the value
// lies just above the tie and rounds up to the least float, 1e-45.
const std::string kLeastHalfway =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181"
    "060791015625";

// In the long rows, digits too many to keep must still move the exponent: 1 with 100000 zeros and
// e-100000 is 1, and 0.25 pushed 100000 places down with e100001 is 2.5. A two-byte digit or
// separator is taken whole or not at all, so "1\xd9" leaves the \xd9. Some literals are split
// because a hex escape swallows every hex digit after it: "\x85" followed directly by e would be
// one escape.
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
    {"\xa0"
     "1",
     0, 0,
     "\xa0"
     "1"},
    // Persian digits of the screen's set and in UTF-8 (Persian and Arabic-Indic), and the
    // Persian decimal separator: read as the Latin ones, mixed as they come.
    {"\x81.\x88\x80", 1, 1.8f, ""},
    {"\xdb\xb1.\xdb\xb8\xdb\xb0", 1, 1.8f, ""},
    {"\xd9\xa1\xd9\xab\xd9\xa8\xd9\xa0", 1, 1.8f, ""},
    {"\xdb\xb1\xd9\xab\xdb\xb8", 1, 1.8f, ""},
    {"1.\x88\x80", 1, 1.8f, ""},
    {"-\x81\xd9\xab\x85"
     "e\x82",
     1, -150.0f, ""},
    {"\xd9\xab\x85", 1, 0.5f, ""},
    {"\x81\x89\x89\x89\x89\x89\x89\x89\x89", 1, 199999999.0f, ""},
    {"\x81.\x88kg", 1, 1.8f, "kg"},
    {"\x80\xff"
     "1",
     1, 0.0f,
     "\xff"
     "1"},
    {"\x8a"
     "1",
     0, 0,
     "\x8a"
     "1"},  // the Arabic comma is no point
    {"\xd9\xab", 0, 0, "\xd9\xab"},
    {"\xd9\xabx", 0, 0, "\xd9\xabx"},
    {"1\xd9", 1, 1.0f, "\xd9"},
    {"1\xdb\xba", 1, 1.0f, "\xdb\xba"},  // U+06FA, a letter
    {"1\xd9\xaa", 1, 1.0f, "\xd9\xaa"},  // U+066A, the Arabic per cent sign
    {"1\xd9\xac", 1, 1.0f, "\xd9\xac"},  // U+066C, the thousands separator
    {"\xdb"
     "5",
     0, 0,
     "\xdb"
     "5"},
    {kHalfway, 1, 1.0f, ""},
    {kHalfway + kPadding + "1\n", 1, 1.00000012f, "\n"},
    {kHalfway + kPadding + "\n", 1, 1.0f, "\n"},
    {std::string(5000, ' ') + "0." + std::string(4990, '0') + "1e4991", 1, 1.0f, ""},
    // 2^-150, halfway between 0 and the least float: 105 significant digits decide.
    {kLeastHalfway + "e-46", 1, 0.0f, ""},
    {kLeastHalfway + std::string(200, '0') + "1e-46", 1, 1e-45f, ""},
    {"-" + kLeastHalfway + std::string(200, '0') + "1e-46", 1, -1e-45f, ""},
    // Numbers of any length, the digits past the kept ones still counted.
    {"1.8" + std::string(100000, '0') + " 70", 1, 1.8f, " 70"},
    {"1" + std::string(100000, '0') + "e-100000x", 1, 1.0f, "x"},
    {"0." + std::string(100000, '0') + "25e100001", 1, 2.5f, ""},
    {std::string(100000, '9') + " 1.8 70", 1, kInf, " 1.8 70"},
    {"-" + std::string(100000, '0') + "x", 1, -0.0f, "x"},
    {"  ." + std::string(100000, '5'), 1, 0.5555556f, ""},
    {"2e" + std::string(100000, '0') + "3", 1, 2000.0f, ""},
    {"2e+" + std::string(100000, '9'), 1, kInf, ""},
    {"2e-" + std::string(100000, '9'), 1, 0.0f, ""},
    {"1e99999999999999999999999999", 1, kInf, ""},
};

TEST(NumberScanner, ReadsTheLongestNumberAndLeavesTheRest) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(printable(c.input));
    pc::InputBuffer in = streamOf(c.input);
    float value = 42.0f;
    EXPECT_EQ(pc::scanFloat(in, value), c.result);
    const float expected = c.result == 1 ? c.value : 42.0f;  // untouched unless a number
    // Equal bits, not equal values: == would let 0.0 pass for -0.0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected))
        << value << " != " << expected;
    EXPECT_EQ(printable(rest(in)), printable(c.left));
  }
}

// Standard input of 48 MB of digits, 4096 bytes a read, then " 1.8". Notes the most
// the buffer held before a read.
pc::InputBuffer longDigits(std::size_t* mostHeld) {
  // The division rounds down to 11718 reads, which makes 47,996,928 digits.
  constexpr std::size_t kReads = 48'000'000 / 4096;
  auto reads = std::make_shared<std::size_t>(0);
  return pc::InputBuffer([reads, mostHeld](std::string& append) {
    *mostHeld = std::max(*mostHeld, append.size());
    if (*reads > kReads) return false;
    // Reads 0 to kReads - 1 give digits and read kReads gives the tail. That leaves the counter at
    // kReads + 1, where the test above reports the end.
    if ((*reads)++ == kReads) {
      append += " 1.8";
    } else {
      append.append(4096, '7');
    }
    return true;
  });
}

TEST(NumberScanner, ANumberOfAnyLengthIsReadInBoundedMemory) {
  std::size_t mostHeld = 0;
  pc::InputBuffer in = longDigits(&mostHeld);
  float value = 42.0f;
  EXPECT_EQ(pc::scanFloat(in, value), 1);
  // Nearly 48 million sevens are far beyond the largest float, yet they are still a number: the
  // result is 1 and the value infinity.
  EXPECT_EQ(value, kInf);
  EXPECT_LE(mostHeld, 8192u) << "the buffer held what the number had no need of";
  // Finding 1.8 next shows that the first scan consumed its digits to the last one, including
  // those that could no longer change the value.
  EXPECT_EQ(pc::scanFloat(in, value), 1);
  EXPECT_EQ(value, 1.8f);
  EXPECT_EQ(pc::scanFloat(in, value), -1);
}

TEST(NumberScanner, ReadsOneNumberAfterAnother) {
  pc::InputBuffer in = streamOf("1.5\n-2e1 x 3");
  float a = 0, b = 0, c = 0;
  EXPECT_EQ(pc::scanFloat(in, a), 1);
  EXPECT_EQ(pc::scanFloat(in, b), 1);
  // A refusal consumes the blank before the x but not the x itself, so the test removes it by hand
  // before scanning the 3.
  EXPECT_EQ(pc::scanFloat(in, c), 0);
  EXPECT_EQ(in.get(), 'x');
  EXPECT_EQ(pc::scanFloat(in, c), 1);
  EXPECT_EQ(pc::scanFloat(in, c), -1);
  EXPECT_EQ(a, 1.5f);
  EXPECT_EQ(b, -20.0f);
  EXPECT_EQ(c, 3.0f);
}

}  // namespace
