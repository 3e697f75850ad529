/*
 * Checks the body-mass evaluation and its range tests against figures and bytes that don't come
 * from the program. The hand-written cases go through a small runner, and their three result lines
 * are compared with hex rows picked by category, after the expected figures have been put into the
 * rows' number fields. A second test covers the edges of the accepted heights and weights. The
 * last one sweeps thousands of heights against an index worked out in integers alone, so that no
 * rounding in floating point can hide in the expected value.
 */
#include "flow/evaluate.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>

namespace {

// The screen lines as cell bytes, leftmost first, written out independently of the program.
const char* const kVerdictHex[] = {
    "20 21 20 A2 FE F7 EE 20 F9 E3 9B 90 A4 F5 20 ED AA A5 95 20 F9 93 20 2E 20 A2 FE A4 93 FC F5 "
    "20 9A F7 A4 20 FD A4 E8 91 F3 20 A5 90 20 91 F5 AA 20",
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 96 A8 90 20 FC E3 FE 93 AF 20 91 F5 AA 20 F6 A5 F8 "
    "20 21 20 F4 FE F8 F0 FC F5 20 ED FE A4 93 97 20 91 F5 AA 20 F9 93 20",
    "20 21 20 A2 FE AA 91 93 F7 20 F6 90 A4 F0 F7 20 FC F3 F8 20 2E 20 A2 FE A4 90 A2 20 F6 A5 F8 "
    "20 F9 EA 91 AE 90 20 91 F5 AA 20",
    "20 21 20 A2 FE F7 EE 20 F9 E3 9B 90 A4 F5 20 ED AA A5 95 20 F9 93 20 2E 20 A2 FE A4 93 FC F5 "
    "20 9A F7 A4 20 FC EC 91 9D 20 A5 90 20 91 F5 AA 20",
    "20 21 20 A2 FE F7 EE 20 F9 E3 9B 90 A4 F5 20 ED AA A5 95 20 F9 93 20 2E 20 A2 FE 97 A8 FB 20 "
    "A2 FE A2 AA 20 FC EC 91 9D 20 A4 91 9D A2 20 91 F5 AA 20",
};
// Rows follow the category number, as in the verdict table. Row 1 holds two number fields and each
// other row holds one, which is why a case carries a second figure for category 1 alone.
const char* const kAdviceHex[] = {
    "20 20 20 20 20 21 A2 FE F8 AA 20 A4 97 EB 91 9D 20 F4 A4 F0 F8 F3 FE EE 20 25 35 2E 32 66 20 "
    "91 97 20 F1 EC 90 A2 9F 20 A2 FE 91 93 20",
    "20 21 A2 FE F8 AA 20 A4 97 A4 E8 F2 20 F4 A4 F0 F8 F3 FE EE 20 25 35 2E 32 66 20 91 97 20 F8 "
    "20 A4 97 20 EB 91 9D 20 F4 A4 F0 F8 F3 FE EE 20 25 35 2E 32 66 20 91 97 20 A2 FE F7 90 F8 97 "
    "FC F5 20 91 F5 AA 20",
    "20 21 A2 FE F8 AA 20 A4 97 A4 E8 F2 20 F4 A4 F0 F8 F3 FE EE 20 25 35 2E 32 66 20 91 97 20 F9 "
    "EE 20 96 A8 90 20 FC EA 91 EE 20",
    "20 20 20 20 21 A2 FE F8 AA 20 A4 97 A4 E8 F2 20 F4 A4 F0 F8 F3 FE EE 20 25 35 2E 32 66 20 91 "
    "97 20 F1 EC 90 A2 9F 20 A2 FE 91 93 20",
    "20 20 20 20 20 20 20 20 20 21 20 A2 FE F8 AA 20 A4 97 A4 E8 F2 20 25 35 2E 32 66 20 91 97 20 "
    "A2 FE 91 93 20 F1 EC 90 A2 9F 20",
};
// One number field a row. The leading blanks differ between rows, so the same figure gives lines
// of different lengths: "88.00" makes 45 cells in row 0 but 42 in row 2.
const char* const kBestHex[] = {
    "20 20 20 20 20 A2 AA 91 93 FC F5 20 F4 A4 F0 F8 F3 FE EE 20 25 35 2E 32 66 20 91 F5 AA 20 F6 "
    "A2 93 20 F6 A5 F8 20 F6 FE A4 97 FA 93 20",
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 2E A2 AA 91 93 FC F5 20 F4 A4 F0 F8 F3 FE EE 20 25 "
    "35 2E 32 66 20 91 F5 AA 20 F6 A2 93 20 F6 A5 F8 20 F6 FE A4 97 FA 93 20",
    "20 2E A2 AA 91 93 FC F5 20 F4 A4 F0 F8 F3 FE EE 20 25 35 2E 32 66 20 91 F5 AA 20 F6 A2 93 20 "
    "F6 A5 F8 20 F6 FE A4 97 FA 93 20",
    "20 20 20 2E A2 AA 91 93 FC F5 20 F4 A4 F0 F8 F3 FE EE 20 25 35 2E 32 66 20 91 F5 AA 20 F6 A2 "
    "93 20 F6 A5 F8 20 F6 FE A4 97 FA 93 20",
    "20 20 20 20 20 2E A2 AA 91 93 FC F5 20 F4 A4 F0 F8 F3 FE EE 20 25 35 2E 32 66 20 91 F5 AA 20 "
    "F6 A2 93 20 F6 A5 F8 20 F6 FE A4 97 FA 93 20",
};
// Literal lengths rather than sizes taken from the rows: a cell lost from both the program's line
// and its hex row would still show.
const std::size_t kVerdictLength[] = {49, 54, 42, 48, 50};

// strtoul skips the blank before each pair and leaves end just past its digits, where the next
// round starts. The text must not end in a blank: strtoul would then find no number, set end back
// to p, and the loop would never finish.
std::string bytesOf(const char* hex) {
  std::string out;
  char* end = nullptr;
  for (const char* p = hex; *p != '\0'; p = end) {
    out += static_cast<char>(std::strtoul(p, &end, 16));
  }
  return out;
}

// The line as it should read with these figures in place of the %5.2f fields, in order.
std::string withFigures(const char* hex, std::initializer_list<const char*> figures) {
  std::string line = bytesOf(hex);
  // Counts the replacements made, so that a case with more figures than the row has fields fails
  // below; the leftover '%' check catches the opposite.
  std::size_t filled = 0;
  for (const char* figure : figures) {
    std::size_t at = line.find("%5.2f");
    if (at == std::string::npos) break;
    // The five characters of the field itself give way to the whole figure, so "100.00" makes the
    // line one cell longer, as printf does when a number outgrows its width.
    line.replace(at, 5, figure);
    ++filled;
  }
  EXPECT_EQ(filled, figures.size());
  EXPECT_EQ(line.find('%'), std::string::npos) << "a field left unfilled";
  return line;
}

struct Evaluation {
  // No expected index or category is negative, so an output that evaluate leaves unwritten cannot
  // pass for a result.
  std::int16_t index = -1, ni = -1;
  std::string verdict, advice, best;
};

Evaluation run(float l, float w) {
  Evaluation e;
  // The longest line expected here is 69 cells, which leaves room for the terminating zero.
  char m1[80], m2[80], m3[80];
  varmotis::evaluate(l, w, e.index, e.ni, m1, m2, m3);
  e.verdict = m1;
  e.advice = m2;
  e.best = m3;
  return e;
}

// The expected figures are multiples of the squared height. At 1.80 m that is 3.24: 70 kg gives
// index 21, 6.48 is two steps down to 19, 12.96 is four steps up to 25, and 71.28 is 22 times
// 3.24. The two lengths are those of the finished lines, figures included.
struct Case {
  float l, w;
  int index, ni;
  const char* first;   // first advice figure
  const char* second;  // second one (normal weight only), else nullptr
  const char* best;
  std::size_t adviceLength, bestLength;
};

const Case kCases[] = {
    {1.80f, 70.0f, 21, 1, " 6.48", "12.96", "71.28", 69, 55},
    {3.0f, 30.0f, 3, 0, "144.00", nullptr, "198.00", 46, 46},
    {0.6f, 250.0f, 694, 4, "239.40", nullptr, " 7.92", 43, 46},
    // 64 / 1.6f^2 is 24.9999992..., not 25.
    {1.6f, 64.0f, 24, 1, "12.80", " 2.56", "56.32", 69, 55},
    {1.2f, 36.0f, 24, 1, " 7.20", " 1.44", "31.68", 69, 55},
    {2.2f, 121.0f, 24, 1, "24.20", " 4.84", "106.48", 69, 56},
    // Only the whole kilograms of a weight count.
    {1.80f, 84.5f, 25, 1, "19.44", " 0.00", "71.28", 69, 55},
    // 14.625 and 12.375 are exact halves and round to even.
    {0.75f, 31.0f, 55, 4, "14.62", nullptr, "12.38", 42, 46},
    // Each category boundary at 2 m.
    {2.0f, 75.99f, 18, 0, " 4.00", nullptr, "88.00", 45, 45},
    {2.0f, 76.0f, 19, 1, " 0.00", "24.00", "88.00", 69, 55},
    {2.0f, 103.99f, 25, 1, "24.00", " 0.00", "88.00", 69, 55},
    {2.0f, 104.0f, 26, 2, " 4.00", nullptr, "88.00", 42, 42},
    {2.0f, 119.9f, 29, 2, "16.00", nullptr, "88.00", 42, 42},
    {2.0f, 120.0f, 30, 3, "20.00", nullptr, "88.00", 44, 44},
    {2.0f, 159.9f, 39, 3, "56.00", nullptr, "88.00", 44, 44},
    {2.0f, 160.0f, 40, 4, "44.00", nullptr, "88.00", 42, 46},
    // A figure wider than its field pushes the line out by one cell.
    {1.0f, 129.0f, 129, 4, "100.00", nullptr, "22.00", 43, 46},
    {1.0f, 128.99f, 128, 4, "99.00", nullptr, "22.00", 42, 46},
    {2.14f, 120.0f, 26, 2, " 4.58", nullptr, "100.75", 42, 43},
    {2.13f, 120.0f, 26, 2, " 4.54", nullptr, "99.81", 42, 42},
};

TEST(Evaluate, IndexCategoryAndLines) {
  for (const Case& c : kCases) {
    char trace[64];
    // Nine significant digits tell any two floats apart, so the trace names the exact input.
    std::snprintf(trace, sizeof trace, "height %.9g weight %.9g", c.l, c.w);
    SCOPED_TRACE(trace);
    Evaluation e = run(c.l, c.w);
    EXPECT_EQ(e.index, c.index);
    // An assertion, unlike its neighbours: the category indexes the tables below, and a wrong one
    // could read past their five rows.
    ASSERT_EQ(e.ni, c.ni);
    EXPECT_EQ(e.verdict, bytesOf(kVerdictHex[c.ni]));
    EXPECT_EQ(e.verdict.size(), kVerdictLength[c.ni]);
    std::string advice = c.second ? withFigures(kAdviceHex[c.ni], {c.first, c.second})
                                  : withFigures(kAdviceHex[c.ni], {c.first});
    EXPECT_EQ(e.advice, advice);
    EXPECT_EQ(e.advice.size(), c.adviceLength);
    EXPECT_EQ(e.best, withFigures(kBestHex[c.ni], {c.best}));
    EXPECT_EQ(e.best.size(), c.bestLength);
  }
}

struct Bound {
  float value;
  bool in;
};

TEST(Evaluate, RangeBounds) {
  // Every ordered comparison with NaN is false, so a range test written as a rejection of values
  // too low or too high would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Bound heights[] = {
      {0.6f, true},       {std::nextafter(0.6f, 0.0f), false},
      {3.0f, true},       {3.01f, false},
      {3.0000001f, true},  // the same float as 3.0f
      {-1.7f, false},     {-0.6f, false},
      {0.0f, false},      {nan, false},
  };
  const Bound weights[] = {
      {30.0f, true},       {29.99f, false}, {250.0f, true}, {250.01f, false},
      {250.000001f, true},  // the same float as 250.0f
      {-70.0f, false},     {-30.0f, false}, {0.0f, false},  {nan, false},
  };
  for (const Bound& h : heights) {
    // Hexadecimal output shows the exact float; in the default format 0.6f and its lower neighbour
    // both print as 0.6.
    SCOPED_TRACE(testing::Message() << "height " << std::hexfloat << h.value);
    EXPECT_EQ(varmotis::inHeightRange(h.value), h.in);
  }
  for (const Bound& w : weights) {
    SCOPED_TRACE(testing::Message() << "weight " << std::hexfloat << w.value);
    EXPECT_EQ(varmotis::inWeightRange(w.value), w.in);
  }
}

// floor(W / l^2) in integers only: a normal float is l = m * 2^e with a 24-bit m.
int exactIndex(float l, unsigned W) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(l);
  // Puts back the leading 1 bit that a normal float does not store. Zero and subnormals have no
  // such bit, so they must not be passed in.
  const std::uint32_t m = (bits & 0x7FFFFFu) | 0x800000u;
  // Takes off the exponent bias of 127, and 23 more because m counts the fraction bits as whole
  // units. 1.6f gives m = 13421773 and e = -23.
  const int e = static_cast<int>((bits >> 23) & 0xFFu) - 127 - 23;
  unsigned __int128 num = W;
  unsigned __int128 den = static_cast<unsigned __int128>(m) * m;
  // Squaring l doubles its exponent, and a negative power of two moves to the numerator to keep
  // everything whole. For 1.6f and 64 kg, 64 * 2^46 over 13421773^2 is just under 25, so the
  // division cuts it to 24. Heights from 0.6 to 3.0 give e from -24 to -22, and the numerator
  // stays below 2^56.
  if (e < 0) {
    num <<= -2 * e;
  } else {
    den <<= 2 * e;
  }
  return static_cast<int>(num / den);
}

// Every 3001st float by bit pattern from 0.6 up, plus 3.0 itself (6,431 heights, all three
// binades), each with every whole weight 30..250 and five fractional ones: 1,453,406 evaluations.
TEST(Evaluate, IndexIsTheExactQuotientCut) {
  // The whole part is written out beside each weight, so the test does not depend on a cut of its
  // own. The floats just below 100 and 250 would come out one too high if the weight were rounded
  // instead of cut.
  const struct {
    float w;
    unsigned whole;
  } fractional[] = {
      {30.5f, 30},
      {84.5f, 84},
      {std::nextafter(100.0f, 0.0f), 99},
      {249.75f, 249},
      {std::nextafter(250.0f, 0.0f), 249},
  };
  // Positive floats sort in the same order as their bit patterns, so stepping the integer walks
  // the heights upwards.
  const std::uint32_t first = std::bit_cast<std::uint32_t>(0.6f);
  const std::uint32_t last = std::bit_cast<std::uint32_t>(3.0f);
  long cases = 0;
  int mismatches = 0;
  auto check = [&](float l, float w, unsigned whole) {
    std::int16_t index, ni;
    char m1[80], m2[80], m3[80];
    varmotis::evaluate(l, w, index, ni, m1, m2, m3);
    const int want = exactIndex(l, whole);
    ++cases;
    // The count goes up only on a mismatch, and only the first 20 are printed; the rest still
    // reach the total checked at the end.
    if (index != want && ++mismatches <= 20) {
      ADD_FAILURE() << "height " << std::hexfloat << l << " weight " << std::defaultfloat << w
                    << ": index " << index << ", exact " << want;
    }
  };
  auto sweep = [&](std::uint32_t bits) {
    const float l = std::bit_cast<float>(bits);
    for (unsigned W = 30; W <= 250; ++W) check(l, static_cast<float>(W), W);
    for (const auto& f : fractional) check(l, f.w, f.whole);
  };
  for (std::uint32_t bits = first; bits <= last; bits += 3001) sweep(bits);
  // The steps stop 369 patterns short of 3.0, so the upper bound needs a sweep of its own.
  sweep(last);
  // 6,431 heights times 226 weights (221 whole, 5 fractional). Changing the step or the weights
  // changes this number; without it, a sweep that ran no cases would pass.
  EXPECT_EQ(cases, 1453406);
  EXPECT_EQ(mismatches, 0) << "of " << cases;
}

}  // namespace
